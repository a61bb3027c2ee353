#pragma once
// A synchronous serial port and the listing of the ports the system knows.
//
// Win32: CreateFileW on \\.\COMn, the device control block, COMMTIMEOUTS,
// ClearCommError, PurgeComm, SetupComm, QueryDosDeviceW and SetupDi over the
// COM-port interface class.
// POSIX: "COMn" is a symbolic link named COMn in the port directory (the
// environment variable VELLORAPID_PORT_DIR, default /dev/serial/by-name), to
// a tty such as /dev/ttyUSB0. The link settings are applied through termios2
// (BOTHER), so 250000 baud works on adapters and on ptys alike. A port's USB
// identity comes from sysfs (idVendor/idProduct of the tty's USB device); a
// file "COMn.id" beside the link, holding the hardware-id text, overrides it
// (that is how tests give a pty an identity). Its friendly name is
// "<tty name> (COMn)".
//
// Every operation returns false on failure and records the system error code
// (GetLastError / errno) as the calling thread's last serial error, which the
// link prints and carries in its exceptions. One SerialPort is used by one
// thread at a time; the link serialises access with its own port mutex.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace vr::platform {

// The calling thread's last system error of a serial call (GetLastError on
// Windows, a thread-local copy of errno on POSIX).
std::uint32_t serialLastError();
void setSerialLastError(std::uint32_t code);

// Settings applied by SerialPort::configureLine. Fields of the driver's state
// not named here (DTR/RTS control, special characters, ...) stay as the
// driver reports them.
struct SerialLineSettings {
  std::uint32_t baudRate = 250000;
  std::uint8_t dataBits = 8;
  bool parity = false;       // false: none
  bool twoStopBits = false;  // false: one
  bool oddParity = false;    // with parity: odd instead of even
  // false switches off CTS/DSR output flow, DSR sensitivity and XON/XOFF in
  // both directions.
  bool flowControl = false;
};

// All five COMMTIMEOUTS values, in milliseconds.
struct SerialTimeouts {
  std::uint32_t readIntervalMs = 0;
  std::uint32_t readTotalMultiplierMs = 0;
  std::uint32_t readTotalConstantMs = 0;
  std::uint32_t writeTotalMultiplierMs = 0;
  std::uint32_t writeTotalConstantMs = 0;
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Whether the system has a communications device named "COMn"
  // (GetDefaultCommConfigW with a 52-byte configuration buffer).
  static bool deviceExists(std::int32_t n);

  // Opens "\\.\COMn" for reading and writing, no sharing, existing device
  // only, no overlapped I/O. Any earlier handle must be closed first.
  bool open(std::int32_t n);
  bool isOpen() const { return handle_ != kInvalid; }
  // Ports given by name rather than number (the wind-fan port, "COM5" or
  // whatever the system calls it).
  // Whether the system has an MS-DOS device of that name (QueryDosDeviceA,
  // 256-byte answer). POSIX: an entry of that name in the port directory.
  static bool dosDeviceExists(const std::string& name);
  // Opens "\\.\<name>" (CreateFileA) as open() opens a COM port. POSIX:
  // the port directory's entry of that name.
  bool openDevice(const std::string& name);
  // SetCommTimeouts with all five values. POSIX: the write multiplier is not
  // modelled; a write waits up to the write constant.
  bool setTimeouts(const SerialTimeouts& timeouts);
  // Closes the handle if it is valid; keeps the thread's last error.
  void close();

  // Reads the device control block, applies `settings`, writes it back. On
  // failure the handle is closed, the failing call's error kept.
  bool configureLine(const SerialLineSettings& settings);
  // Reads the modem status lines (GetCommModemStatus).
  bool modemStatus(std::uint32_t& status);
  // ClearCommError: clears a pending error condition and reports how many
  // bytes wait in the driver's input queue and, when `unsentBytes` is
  // given, how many written bytes the driver still holds unsent (COMSTAT's
  // cbOutQue; POSIX: TIOCOUTQ).
  bool clearErrors(std::uint32_t& waitingBytes, std::uint32_t* unsentBytes = nullptr);
  // Reads the time-outs, sets the two total constants (ms), writes them back;
  // the interval and multiplier values stay as the driver reports them.
  bool setTotalTimeouts(std::uint32_t readTotalMs, std::uint32_t writeTotalMs);
  // SetupComm: the driver's input and output buffer sizes.
  bool setBufferSizes(std::uint32_t input, std::uint32_t output);
  // WriteFile; `written` is what the driver took.
  bool write(const std::uint8_t* bytes, std::size_t count, std::size_t& written);
  // ReadFile: waits as the time-outs allow; `got` may be less than `count`.
  bool read(std::uint8_t* buffer, std::size_t count, std::size_t& got);
  // PurgeComm(PURGE_RXCLEAR): drops what the driver has received.
  bool purgeInput();

 private:
  static constexpr std::intptr_t kInvalid = -1;
  std::intptr_t handle_ = kInvalid;  // HANDLE or file descriptor
  // POSIX only: the read time-outs as the driver would report them.
  std::uint32_t readIntervalMs_ = 0;
  std::uint32_t readMultiplierMs_ = 0;
  std::uint32_t readTotalMs_ = 0;
  std::uint32_t writeTotalMs_ = 0;
};

// The names of all MS-DOS devices (QueryDosDeviceW without a device name, a
// 4096-character buffer doubled while it is too small), in the system's
// order. POSIX: the entries of the port directory that are symbolic links.
// False on any other failure.
bool listDosDevices(std::vector<std::string>& names);

// One present device of the COM-port interface class.
struct ComPortDevice {
  // SPDRP_FRIENDLYNAME, read into a 1024-byte buffer; empty with
  // hasFriendlyName false when it cannot be read.
  bool hasFriendlyName = false;
  std::string friendlyName;
  // SPDRP_HARDWAREID: the bytes read (zero-separated strings, at most 1024),
  // embedded zeros included.
  bool hasHardwareIds = false;
  std::string hardwareIds;
};

// Visits the present devices of interface class
// {86E0D1E0-8089-11D0-9CE4-08003E301F73} (SetupDiGetClassDevsA with
// DIGCF_PRESENT | DIGCF_DEVICEINTERFACE), member index 0 to 5999, stopping at
// ERROR_NO_MORE_ITEMS; members that cannot be enumerated for another reason
// are skipped. The visitor returns true to stop. False when the device set
// cannot be opened.
template <class Visitor>
bool forEachComPortDevice(Visitor&& visit);

// The non-template core of forEachComPortDevice.
using ComPortVisitFn = bool (*)(const ComPortDevice&, void* context);
bool visitComPortDevices(ComPortVisitFn visit, void* context);

template <class Visitor>
bool forEachComPortDevice(Visitor&& visit) {
  using V = std::remove_reference_t<Visitor>;
  return visitComPortDevices(
      [](const ComPortDevice& d, void* c) -> bool { return (*static_cast<V*>(c))(d); },
      const_cast<void*>(static_cast<const void*>(&visit)));
}

}  // namespace vr::platform

// wind_serial.h first: it gives the class its export attribute before the
// public header declares it (the public header alone marks it dllimport).
#include "wind/wind_serial.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/serial_port.h"

// The fan port and its sending thread. portHandle holds the open
// platform::SerialPort (null when closed). start, pause and stop may come
// from any thread (the game-source thread for the engine's windOutput, a
// host thread for its own WindSerial or a stop): they run one at a time
// under lifecycleLock, so a stop right after a start always finds the
// thread that start made; the sending thread only reads the port and the
// buffer. The port settings are copied under
// bufferMutex, so an init from a host thread never changes the strings
// under a start on the game-source thread.

namespace {

using vr::platform::SerialPort;

constexpr int kMaxFailedStarts = 3;

// One lock for every WindSerial's start, pause and stop: the class's layout
// is shared with hosts, so it cannot carry a mutex of its own for this. The
// sending threads never take it, so a stop may hold it while joining one.
std::mutex lifecycleLock;

SerialPort* port(void* handle) { return static_cast<SerialPort*>(handle); }

void writeByte(void* handle, unsigned char b) {
  if (SerialPort* p = port(handle); p && p->isOpen()) {
    std::size_t written = 0;
    (void)p->write(&b, 1, written);  // failures are ignored: the fan keeps its last speed
  }
}

void closePort(void*& handle) {
  delete port(handle);  // closes it
  handle = nullptr;
}

}  // namespace

WindSerial::WindSerial()
    : portHandle(nullptr),
      running(false),
      paused(false),
      initialised(false),
      intervalMs(15),
      baudRate(0),
      failedStarts(0) {}

WindSerial::~WindSerial() { stop(); }

bool WindSerial::init(const std::string& name, int baud, const std::string& format,
                      unsigned int interval) {
  std::atomic_ref<unsigned int>(intervalMs).store(interval);
  if (!SerialPort::dosDeviceExists(name)) {
    initialised = false;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(bufferMutex);
    portName = name;
    baudRate = baud;
    frameFormat = format;
  }
  initialised = true;
  std::atomic_ref<int>(failedStarts).store(0);
  return true;
}

void WindSerial::start() {
  std::lock_guard<std::mutex> lifecycle(lifecycleLock);
  std::atomic_ref<int> failed(failedStarts);
  if (!initialised || running || failed.load() >= kMaxFailedStarts) return;
  // A sending thread left by a stop that was refused on that thread itself
  // has ended (running was clear); a std::thread may not be overwritten
  // while joinable.
  if (sendThread.joinable() && sendThread.get_id() != std::this_thread::get_id()) sendThread.join();
  std::string name, format;
  int baud;
  {
    std::lock_guard<std::mutex> lock(bufferMutex);
    name = portName;
    format = frameFormat;
    baud = baudRate;
    buffer.reserve(16);  // the per-tick byte never allocates
  }
  auto fail = [&] {
    closePort(portHandle);
    running = false;
    failed.fetch_add(1);
  };
  portHandle = new SerialPort;
  if (!port(portHandle)->openDevice(name)) return fail();
  if (!configurePort(baud, format)) return fail();
  std::size_t written = 0;
  const unsigned char zero = 0;
  if (!port(portHandle)->write(&zero, 1, written) || written != 1) return fail();
  paused = false;
  running = true;
  try {
    sendThread = std::thread(&WindSerial::sendingThreadFunc, this);
  } catch (...) {
    // Raised to the caller as thrown, but with the object left stopped and
    // the port closed, so a later stop or start finds a consistent state.
    fail();
    throw;
  }
}

void WindSerial::pause() {
  // Under the buffer lock, which the sending thread holds across its check
  // of `paused` and its write: no byte of its can follow our zero, so the
  // fans really stop.
  std::lock_guard<std::mutex> lifecycle(lifecycleLock);
  std::lock_guard<std::mutex> lock(bufferMutex);
  paused = true;
  writeByte(portHandle, 0);
}

void WindSerial::unpause() { paused = false; }

void WindSerial::stop() {
  std::lock_guard<std::mutex> lifecycle(lifecycleLock);
  running = false;
  std::atomic_ref<int>(failedStarts).store(0);
  if (sendThread.joinable()) {
    if (sendThread.get_id() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    sendThread.join();
  }
  // The zero goes out after the sending thread has ended, so it is the
  // last byte the fans get and they stop.
  writeByte(portHandle, 0);
  closePort(portHandle);
}

bool WindSerial::isRunning() const { return running; }

bool WindSerial::isInit() const { return initialised; }

void WindSerial::updateBuffer(const std::vector<unsigned char>& data) {
  std::lock_guard<std::mutex> lock(bufferMutex);
  buffer = data;  // reuses the buffer's storage when it is large enough
}

bool WindSerial::configurePort(int baud, const std::string& format) {
  SerialPort* p = port(portHandle);
  if (!p || !p->isOpen()) return false;
  // Three characters: data bits, parity (E, N, O in either case), stop bits.
  if (format.size() != 3) return false;
  vr::platform::SerialLineSettings s;
  s.baudRate = static_cast<std::uint32_t>(baud);
  s.dataBits = static_cast<std::uint8_t>(format[0] - '0');
  switch (format[1]) {
    case 'E':
    case 'e': s.parity = true; break;
    case 'O':
    case 'o':
      s.parity = true;
      s.oddParity = true;
      break;
    case 'N':
    case 'n': s.parity = false; break;
    default: return false;
  }
  switch (format[2]) {
    case '1': s.twoStopBits = false; break;
    case '2': s.twoStopBits = true; break;
    default: return false;
  }
  s.flowControl = true;  // the flow-control fields stay as the driver has them
  if (!p->configureLine(s)) return false;
  vr::platform::SerialTimeouts t;
  t.readIntervalMs = 50;
  t.readTotalMultiplierMs = 10;
  t.readTotalConstantMs = 50;
  t.writeTotalMultiplierMs = 10;
  t.writeTotalConstantMs = 50;
  (void)p->setTimeouts(t);
  return true;
}

// One byte per turn, oldest first, then the interval's pause.
void WindSerial::sendingThreadFunc() {
  while (running) {
    {
      // The write stays under the lock so that pause's zero is the last
      // byte out (a one-byte write into the driver's buffer: the tick's
      // updateBuffer waits that long at most).
      std::lock_guard<std::mutex> lock(bufferMutex);
      if (!buffer.empty()) {
        const unsigned char b = buffer.front();
        buffer.erase(buffer.begin());
        if (!paused) writeByte(portHandle, b);
      }
    }
    const unsigned int ms = std::atomic_ref<unsigned int>(intervalMs).load();
    if (ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

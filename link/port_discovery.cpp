/*
 * Finds the serial port the controller is on, either by scanning the listed COM ports or by trying
 * the one standard port. Both ways first match the port's USB identity, then open it, send the
 * identify request twice and compare an 8-byte reply. A match sets portIdentified and restarts the
 * line from rest; a failed attempt closes the port again. The waits block the calling thread, so a
 * scan takes at least 200 ms for each port it tries.
 */
#include "link/port_discovery.h"

#include <algorithm>
#include <chrono>

#include "base/console.h"
#include "base/stopwatch.h"
#include "link/controller_port.h"
#include "link/host_messages.h"
#include "platform/serial_port.h"

namespace vr::link {

namespace {

using namespace std::chrono_literals;

// The scan asks this before each port, so a stop, a pause or switching autoconnect off takes
// effect before the next port is opened, not in the middle of a probe.
bool stillSearching(const LinkState& link) {
  return link.interfaceThreadRunning.load() && link.interfaceActive.load() &&
         link.autoconnectEnabled.load();
}

void writeIdentifyRequestTwice(ControllerPort& port) {
  port.write(kIdentifyRequest.data(), kIdentifyRequest.size());
  port.write(kIdentifyRequest.data(), kIdentifyRequest.size());
}

void printSerialException() {
  base::consoleSay(base::ConsoleLevel::Info, "Serialexception , Error:%u\n",
                   platform::serialLastError());
}

// After wrongReply the scan goes on to the next port; scanOver ends the whole scan.
enum class Probe { identified, wrongReply, scanOver };

// Steps after a successful open of one port during the scan.
Probe probeOpenPort(ControllerPort& port) {
  port.purgeInput();
  writeIdentifyRequestTwice(port);
  base::sleepFor(10ms);
  const std::uint32_t waiting = port.waitingBytes();
  if (waiting < 8) return Probe::wrongReply;
  // Only the last 8 waiting bytes count; whatever came before is skipped.
  std::uint8_t scratch[256];
  // With 300 bytes waiting, 292 are discarded in reads of at most 256, which leaves the last 8 for
  // the comparison. A read that returns nothing ends the loop, since left would no longer shrink.
  for (std::uint32_t left = waiting - 8; left > 0;) {
    const std::size_t want = std::min<std::uint32_t>(left, sizeof(scratch));
    const std::size_t got = port.read(scratch, want);
    if (got == 0) break;
    left -= static_cast<std::uint32_t>(got);
  }
  std::array<std::uint8_t, 8> reply{};
  if (port.read(reply.data(), reply.size()) < reply.size()) return Probe::scanOver;
  for (const auto& accepted : kScanReplies)
    if (reply == accepted) return Probe::identified;
  return Probe::wrongReply;
}

}  // namespace

// The 64-bit parameter takes both the unsigned numbers of a scan and the signed standard port
// number without changing their value.
std::string comPortName(std::int64_t n) { return "COM" + std::to_string(n); }

// Keeps the names made of COM, in either case, and decimal digits only: com12 gives 12, while COM
// and COM1A are skipped. False means the device list could not be read; a list without COM ports
// is a success with ports empty.
bool enumeratePorts(std::vector<std::uint32_t>& ports) {
  ports.clear();
  std::vector<std::string> names;
  if (!platform::listDosDevices(names)) return false;
  for (const std::string& name : names) {
    if (name.size() <= 3) continue;
    auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') continue;
    if (!std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // Same wrap-around as the C runtime's conversion to a 32-bit unsigned.
    std::uint32_t n = 0;
    // Unsigned arithmetic wraps by definition, so 4294967297 becomes 1.
    for (auto it = name.begin() + 3; it != name.end(); ++it)
      n = n * 10 + static_cast<std::uint32_t>(*it - '0');
    ports.push_back(n);
  }
  return true;
}

// Looks for a device whose friendly name contains portName and whose hardware ids contain one of
// the supported adapter ids. A device that matches by name but has no hardware ids counts as a
// wrong one. Without any match the result is false.
bool checkUsbIdentity(const std::string& portName, bool report) {
  bool found = false;
  platform::forEachComPortDevice([&](const platform::ComPortDevice& device) {
    if (!device.hasFriendlyName || device.friendlyName.find(portName) == std::string::npos)
      return false;
    if (device.hasHardwareIds) {
      for (std::string_view id : kSupportedAdapterIds) {
        if (device.hardwareIds.find(id) != std::string::npos) {
          found = true;
          return true;
        }
      }
    }
    if (report) base::consoleSay(base::ConsoleLevel::Info, "vid wrong \n\r");
    return false;
  });
  return found;
}

// Returns 1 with the port left open once a controller is identified. It returns 0 when the list
// cannot be read, the search is called off, a probe ends the scan or no port answers correctly.
std::int32_t scanPorts(LinkState& link) {
  base::sleepFor(50ms);
  std::vector<std::uint32_t> ports;
  if (!enumeratePorts(ports)) {
    base::consoleSay(base::ConsoleLevel::Info,
                     "CEnumerateSerial::UsingQueryDosDevice failed, Error:%u\n",
                     platform::serialLastError());
    return 0;
  }
  base::sleepFor(50ms);
  for (std::uint32_t n : ports) base::consoleSay(base::ConsoleLevel::Info, "COM%u ", n);

  for (std::uint32_t n : ports) {
    base::sleepFor(200ms);
    if (!stillSearching(link)) return 0;
    if (!checkUsbIdentity(comPortName(n))) continue;
    if (!openLinkPort(link, static_cast<std::int32_t>(n))) {
      closeLinkPort(link);
      printSerialException();
      continue;
    }
    Probe result = Probe::wrongReply;
    try {
      result = probeOpenPort(link.port);
    } catch (const CSerialException&) {
      // The result is still wrongReply here, so the port is closed below and the scan goes on.
      printSerialException();
    }
    if (result == Probe::scanOver) {
      closeLinkPort(link);
      return 0;
    }
    if (result == Probe::identified) {
      link.portIdentified.store(true);
      // Whatever was queued for the controller before was meant for a rig
      // it may never have reached: the new line starts from rest.
      restartLine(link, nullptr);
      // These are only queued here; the interface loop writes them later, start before stream.
      sendMessage(link, kStartMessage.data(), static_cast<std::int32_t>(kStartMessage.size()));
      sendMessage(link, kStreamMessage.data(), static_cast<std::int32_t>(kStreamMessage.size()));
      return 1;
    }
    closeLinkPort(link);
    printSerialException();
  }
  return 0;
}

// Returns 1 only when this call made the connection; 0 also covers a controller that was
// identified already. Unlike the scan it accepts a single reply, and it compares the first 8 bytes
// read after the purge, not the last 8 waiting.
std::int32_t connectStandardPort(LinkState& link) {
  // The host's resumeInterface and the loop's reconnection may both try.
  std::lock_guard<std::mutex> lock(link.standardPortMutex);
  // Tested under the lock: a caller that waited while the other one connected sees the flag set
  // and leaves the open port alone.
  if (link.portIdentified.load()) return 0;
  base::sleepFor(5ms);
  const std::string name = comPortName(link.standardPortNumber.load());
  if (!checkUsbIdentity(name)) {
    base::consoleSay(base::ConsoleLevel::Info, "fail vid..");
    return 0;
  }
  if (openLinkPort(link, link.standardPortNumber.load())) {
    try {
      base::consoleSay(base::ConsoleLevel::Info, "opened..");
      base::sleepFor(15ms);
      link.port.purgeInput();
      writeIdentifyRequestTwice(link.port);
      std::array<std::uint8_t, 8> reply{};
      if (link.port.read(reply.data(), reply.size()) == reply.size()) {
        for (std::size_t i = 0; i < reply.size(); ++i) {
          if (reply[i] != kStandardPortReply[i]) {
            base::consoleSay(base::ConsoleLevel::Info, ".. wrong id");
            closeLinkPort(link);
            return 0;
          }
        }
        base::consoleSay(base::ConsoleLevel::Info, "..id correct. \n");
        link.portIdentified.store(true);
        restartLine(link, nullptr);  // as after a scan: from rest
        return 1;
      }
    } catch (const CSerialException&) {
      base::consoleSay(base::ConsoleLevel::Info, "Error port open..");
    }
  }
  // A failed open, a reply shorter than 8 bytes and a serial exception all end here; a wrong reply
  // has already closed the port and returned above.
  closeLinkPort(link);
  base::consoleSay(base::ConsoleLevel::Info, "Serialexception when open port. , Error:%u\n",
                   platform::serialLastError());
  base::sleepFor(15ms);
  return 0;
}

}  // namespace vr::link

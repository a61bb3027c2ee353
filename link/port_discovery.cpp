#include "link/port_discovery.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/host_messages.h"
#include "link/link_flags.h"
#include "link/serial_port.h"
#include "platform/serial_port.h"

namespace vr::link {

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool stillSearching() {
  return interfaceThreadRunning.load() && interfaceActive.load() && autoconnectEnabled.load();
}

void writeIdentifyRequestTwice() {
  linkPort.write(kIdentifyRequest.data(), kIdentifyRequest.size());
  linkPort.write(kIdentifyRequest.data(), kIdentifyRequest.size());
}

void printSerialException() { linkPrint("Serialexception , Error:%u\n", platform::serialLastError()); }

enum class Probe { identified, wrongReply, scanOver };

// Steps after a successful open of one port during the scan.
Probe probeOpenPort() {
  linkPort.purgeInput();
  writeIdentifyRequestTwice();
  sleepMs(10);
  const std::uint32_t waiting = linkPort.waitingBytes();
  if (waiting < 8) return Probe::wrongReply;
  // Only the last 8 waiting bytes count; whatever came before is skipped.
  std::uint8_t scratch[256];
  for (std::uint32_t left = waiting - 8; left > 0;) {
    const std::size_t want = std::min<std::uint32_t>(left, sizeof(scratch));
    const std::size_t got = linkPort.read(scratch, want);
    if (got == 0) break;
    left -= static_cast<std::uint32_t>(got);
  }
  std::array<std::uint8_t, 8> reply{};
  if (linkPort.read(reply.data(), reply.size()) < reply.size()) return Probe::scanOver;
  for (const auto& accepted : kScanReplies)
    if (reply == accepted) return Probe::identified;
  return Probe::wrongReply;
}

}  // namespace

std::string comPortName(std::int64_t n) { return "COM" + std::to_string(n); }

bool enumeratePorts(std::vector<std::uint32_t>& ports) {
  ports.clear();
  std::vector<std::string> names;
  if (!platform::listDosDevices(names)) return false;
  for (const std::string& name : names) {
    if (name.size() <= 3) continue;
    auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') continue;
    if (!std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    // Same wrap-around as the C runtime's conversion to a 32-bit unsigned.
    std::uint32_t n = 0;
    for (auto it = name.begin() + 3; it != name.end(); ++it) n = n * 10 + static_cast<std::uint32_t>(*it - '0');
    ports.push_back(n);
  }
  return true;
}

bool checkUsbIdentity(const std::string& portName) {
  bool found = false;
  platform::forEachComPortDevice([&](const platform::ComPortDevice& device) {
    if (!device.hasFriendlyName || device.friendlyName.find(portName) == std::string::npos) return false;
    if (device.hasHardwareIds) {
      for (std::string_view id : kSupportedAdapterIds) {
        if (device.hardwareIds.find(id) != std::string::npos) {
          found = true;
          return true;
        }
      }
    }
    linkPrint("vid wrong \n\r");
    return false;
  });
  return found;
}

std::int32_t scanPorts() {
  sleepMs(50);
  std::vector<std::uint32_t> ports;
  if (!enumeratePorts(ports)) {
    linkPrint("CEnumerateSerial::UsingQueryDosDevice failed, Error:%u\n", platform::serialLastError());
    return 0;
  }
  sleepMs(50);
  for (std::uint32_t n : ports) linkPrint("COM%u ", n);

  for (std::uint32_t n : ports) {
    sleepMs(200);
    if (!stillSearching()) return 0;
    if (!checkUsbIdentity(comPortName(n))) continue;
    if (!openLinkPort(static_cast<std::int32_t>(n))) {
      closeLinkPort();
      printSerialException();
      continue;
    }
    Probe result = Probe::wrongReply;
    try {
      result = probeOpenPort();
    } catch (const CSerialException&) {
      printSerialException();
    }
    if (result == Probe::scanOver) {
      closeLinkPort();
      return 0;
    }
    if (result == Probe::identified) {
      portIdentified.store(true);
      const std::uint8_t start[8] = {0xF9, 0xF9, 0x04, 0x00, 0x01, 0x00, 0x0A, 0x0D};
      const std::uint8_t stream[8] = {0xF9, 0xF9, 0x02, 0x00, 0x01, 0x00, 0x0A, 0x0D};
      sendMessage(start, 8);
      sendMessage(stream, 8);
      return 1;
    }
    closeLinkPort();
    printSerialException();
  }
  return 0;
}

std::int32_t connectStandardPort() {
  if (portIdentified.load()) return 0;
  sleepMs(5);
  const std::string name = comPortName(standardPortNumber.load());
  if (!checkUsbIdentity(name)) {
    linkPrint("fail vid..");
    return 0;
  }
  if (openLinkPort(standardPortNumber.load())) {
    try {
      linkPrint("opened..");
      sleepMs(15);
      linkPort.purgeInput();
      writeIdentifyRequestTwice();
      std::array<std::uint8_t, 8> reply{};
      if (linkPort.read(reply.data(), reply.size()) == reply.size()) {
        for (std::size_t i = 0; i < reply.size(); ++i) {
          if (reply[i] != kStandardPortReply[i]) {
            linkPrint(".. wrong id");
            closeLinkPort();
            return 0;
          }
        }
        linkPrint("..id correct. \n");
        portIdentified.store(true);
        return 1;
      }
    } catch (const CSerialException&) {
      linkPrint("Error port open..");
    }
  }
  closeLinkPort();
  linkPrint("Serialexception when open port. , Error:%u\n", platform::serialLastError());
  sleepMs(15);
  return 0;
}

}  // namespace vr::link

/*
 * Gathers serial port information from two sources: the DOS device names, and the present devices
 * of the COM port interface class with their registry texts. The first fills a list for the
 * caller; the second passes one device at a time to a callback, which can end the walk.
 */
#include <windows.h>
#include <setupapi.h>

#include <vector>

#include "platform/serial_port.h"

namespace vr::platform {

namespace {

// The device interface class of COM ports (GUID_DEVINTERFACE_COMPORT),
// declared here rather than pulled from the DDK headers.
const GUID kComPortInterface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// Characters outside ASCII become '?', one for each wchar_t, so the result is plain ASCII.
std::string narrow(const wchar_t* s) {
  std::string out;
  for (; *s; ++s) out.push_back(static_cast<char>(*s < 0x80 ? *s : '?'));
  return out;
}

}  // namespace

bool listDosDevices(std::vector<std::string>& names) {
  names.clear();
  std::vector<wchar_t> buffer(4096);
  DWORD n = 0;
  for (;;) {
    n = QueryDosDeviceW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n != 0) break;
    // Only a short buffer is worth another try; it doubles from 4096 to 8192 characters and so on
    // until the list fits.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(buffer.size() * 2);
  }
  // A zero-separated list ending in two zeros; never walk past what the
  // call said it wrote.
  const wchar_t* p = buffer.data();
  const wchar_t* end = buffer.data() + n;
  // Example: COM1, zero, COM2, zero, zero yields two names; p then stands on the last zero and the
  // loop ends.
  while (p < end && *p) {
    const wchar_t* q = p;
    while (q < end && *q) ++q;
    std::wstring one(p, q);
    names.push_back(narrow(one.c_str()));
    p = q + 1;
  }
  return true;
}

bool visitComPortDevices(ComPortVisitFn visit, void* context) {
  HDEVINFO set = SetupDiGetClassDevsA(&kComPortInterface, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return false;
  // Errors other than the end of the list skip one index, so the fixed bound keeps a lasting error
  // from looping forever.
  for (DWORD index = 0; index < 6000; ++index) {
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(info);
    if (!SetupDiEnumDeviceInfo(set, index, &info)) {
      if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
      continue;
    }
    ComPortDevice device;
    BYTE buffer[1024];
    DWORD type = 0;
    DWORD size = 0;
    if (SetupDiGetDeviceRegistryPropertyA(set, &info, SPDRP_FRIENDLYNAME, &type, buffer,
                                          sizeof(buffer), &size)) {
      device.hasFriendlyName = true;
      const char* text = reinterpret_cast<const char*>(buffer);
      // Registry text need not end in a zero, so the scan is bounded by the reported size and the
      // buffer as well.
      std::size_t len = 0;
      while (len < size && len < sizeof(buffer) && text[len]) ++len;
      device.friendlyName.assign(text, len);
    }
    if (device.hasFriendlyName) {
      size = 0;
      if (SetupDiGetDeviceRegistryPropertyA(set, &info, SPDRP_HARDWAREID, &type, buffer,
                                            sizeof(buffer), &size)) {
        device.hasHardwareIds = true;
        // The property is a list of zero-separated strings; assigning by length keeps the zeros
        // between them.
        device.hardwareIds.assign(reinterpret_cast<const char*>(buffer),
                                  size < sizeof(buffer) ? size : sizeof(buffer));
      }
    }
    // A device without a friendly name is visited too, but its hardware IDs are not queried.
    if (visit(device, context)) break;
  }
  SetupDiDestroyDeviceInfoList(set);
  return true;
}

}  // namespace vr::platform

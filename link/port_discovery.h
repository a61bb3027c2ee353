#pragma once
// Finding the motion controller: the COM ports the system lists, the USB
// identity of a port, and the identification handshake, either over every
// port (scanPorts, run by the interface loop while autoconnect is on) or on
// the one standard port (connectStandardPort, run by resumeInterface on the
// host's thread). Both leave their result in the state's portIdentified and
// its open or closed port, and print their diagnostics to standard output.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_state.h"

namespace vr::link {

// Hardware-identifier texts of the supported USB serial adapters, matched
// case-sensitively anywhere in a device's hardware ids: CH340, FT232,
// CP210x, SAM-BA boot loader (CDC), STM32 virtual COM port.
inline constexpr std::array<std::string_view, 5> kSupportedAdapterIds = {
    "VID_1A86&PID_7523", "VID_0403&PID_6001", "VID_10C4&PID_EA60", "VID_03EB&PID_6124",
    "VID_0483&PID_5740"};

// The identification request, written twice, and the replies.
inline constexpr std::array<std::uint8_t, 8> kIdentifyRequest = {0xF9, 0xF9, 0x01, 0x00,
                                                                 0x00, 0x00, 0x0A, 0x0D};
inline constexpr std::array<std::array<std::uint8_t, 8>, 4> kScanReplies = {{
    {0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x0A, 0x0D},
    {0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x88, 0x11},
    {0xF9, 0xF9, 0x01, 0x00, 0x02, 0x00, 0x0A, 0x0D},
    {0xF9, 0xF9, 0x01, 0x00, 0x02, 0x00, 0x88, 0xE1},
}};
inline constexpr std::array<std::uint8_t, 8> kStandardPortReply = {0xF9, 0xF9, 0x01, 0x00,
                                                                   0x01, 0x00, 0x0A, 0x0D};
// Queued for the controller once it is identified: start, then stream on
// (sealed with their check values as they go out).
inline constexpr std::array<std::uint8_t, 8> kStartMessage = {0xF9, 0xF9, 0x04, 0x00,
                                                              0x01, 0x00, 0x0A, 0x0D};
inline constexpr std::array<std::uint8_t, 8> kStreamMessage = {0xF9, 0xF9, 0x02, 0x00,
                                                               0x01, 0x00, 0x0A, 0x0D};

// "COM" followed by n in decimal ("COM-3" for a negative n).
std::string comPortName(std::int64_t n);

// Numbers of the MS-DOS devices named COM<digits> (any letter case), in the
// order the system lists them; no sorting, duplicates kept. False when the
// device names cannot be read.
bool enumeratePorts(std::vector<std::uint32_t>& ports);

// Whether a present device of the COM-port interface class has `portName`
// in its friendly name (as text, so "COM1" also matches "COM12") and one of
// kSupportedAdapterIds in its hardware ids. Prints "vid wrong \n\r" for each
// matching name without a supported id.
// `report` false checks without printing (the loop's retries of the
// standard port).
bool checkUsbIdentity(const std::string& portName, bool report = true);

// One pass over every listed port: identity check, open, request, compare
// the last 8 waiting bytes with the four accepted replies. 1 with the port
// left open and portIdentified set (and the messages F9 F9 04 00 01 00 and
// F9 F9 02 00 01 00 queued), else 0. Takes at least 100 ms plus 200 ms per
// port; returns early when the loop stops, the host pauses the link or
// autoconnect goes off. Interface loop only.
std::int32_t scanPorts(LinkState& link);

// Opens the standard port (standardPortNumber) and waits (up to the 10 s
// read time-out) for the value-1 identification reply. 1 identified, 0
// otherwise; does nothing and returns 0 while portIdentified is already set.
// A host thread (resumeInterface) or the interface loop (its reconnection of
// a wanted standard port); one at a time.
std::int32_t connectStandardPort(LinkState& link);

}  // namespace vr::link

#include "link/link_state.h"

#include <cstring>

namespace vr::link {

namespace {

// 3.28 is the first controller firmware that checks the auto messages it
// receives.
constexpr std::int32_t kFirstCheckingVersion = 328;

// Built during the library's static initialisation, before a host can call
// an export, as the namespace-scope flags, queues and port it replaces were.
LinkState processInstance;

}  // namespace

LinkState::LinkState()
    : serialFrameSender{[this](std::span<const std::uint8_t> bytes) { port.write(bytes.data(), bytes.size()); },
                        1} {}

LinkState& processLinkState() { return processInstance; }

void restartLine(LinkState& link, const std::uint8_t* origin) {
  double values[kRestartOrigins] = {};
  if (origin) {
    for (int k = 0; k < 6; ++k) {
      std::uint32_t bits = 0;
      for (int b = 3; b >= 0; --b) bits = bits << 8 | origin[2 + 4 * k + b];
      float f;
      std::memcpy(&f, &bits, sizeof f);
      values[k] = f;
    }
    for (int k = 0; k < 2; ++k) {
      const std::uint8_t* p = origin + 26 + 4 * k;
      values[6 + k] = static_cast<double>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                          std::uint32_t{p[2]} << 8 | p[3]);
    }
  }
  for (int k = 0; k < kRestartOrigins; ++k) link.restartOrigin[k].store(values[k]);
  // The count first: a frame the tick built before it saw the restart is
  // refused from here on, and the removal below takes any queued before.
  link.lineRestarts.fetch_add(1);
  link.framesDroppedQueued.fetch_add(link.controllerTxQueue.removeAll(isControllerFrame));
}

void notePeerVersion(LinkState& link, std::optional<std::int32_t> version) {
  if (version && *version >= kFirstCheckingVersion) link.peerCrcCapable.store(1);
}

}  // namespace vr::link

#include "link/link_state.h"

#include "link/controller_frame.h"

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
    : serialFrameSender{
          [this](std::span<const std::uint8_t> bytes) { port.write(bytes.data(), bytes.size()); },
          1} {}

LinkState& processLinkState() { return processInstance; }

void restartLine(LinkState& link, const std::uint8_t* origin) {
  double values[kRestartOrigins] = {};
  if (origin) readControllerFrame(origin, values, values[6], values[7]);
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

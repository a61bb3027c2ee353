#include "link/link_state.h"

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

void notePeerVersion(LinkState& link, std::optional<std::int32_t> version) {
  if (version && *version >= kFirstCheckingVersion) link.peerCrcCapable.store(1);
}

}  // namespace vr::link

#include "net/network_side.h"

#include <system_error>
#include <utility>

#include "platform/thread.h"

namespace vr::net {

void beginNetworkSide(link::LinkState& link, std::uint32_t stopsAtStart) {
  link.listenThreadRunning.store(true);
  if (link.networkStopCount.load() != stopsAtStart)
    link.listenThreadRunning.store(false);  // stopped meanwhile
  link.listenThreadFinished.store(false);
  link.interfaceActive.store(true);
  link.networkStarted.store(true);
}

void endNetworkSide(link::LinkState& link) {
  link.listenThreadRunning.store(false);
  link.listenThreadFinished.store(true);
}

void startNetworkThread(link::LinkState& link,
                        std::function<void(std::uint32_t stopsAtStart)> body) {
  const std::uint32_t stops = link.networkStopCount.load();
  link.listenThreadFinished.store(false);
  // Counted before the thread exists, so a stop right after this call waits
  // for it; the count drops as the thread's very last use of `link`.
  link.networkThreadsAlive.fetch_add(1);
  platform::Thread thread;
  if (!thread.start(
          [&link, body = std::move(body), stops] {
            body(stops);
            link.networkThreadsAlive.fetch_sub(1);
          },
          /*keepsLibraryLoaded=*/true)) {
    link.networkThreadsAlive.fetch_sub(1);
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  thread.detach();
}

}  // namespace vr::net

// Plays both ends of the detection check between two network namespaces
// (probe_refusal_netns.sh):
//   probe_refusal_check detect <passes> <expected game id>
//     runs the real detection that many times; exits 0 when every pass
//     found the expected game (-1: none).
//   probe_refusal_check send <bind-ip> <to-ip> <port> <count>
//     sends count datagrams from bind-ip, one every 5 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/socket.h"
#include "sources/game_source_set.h"

namespace {

std::uint32_t parse(const char* ip) {
  std::uint32_t a = 0;
  if (!vr::platform::parseIpv4(ip, a)) {
    std::fprintf(stderr, "bad address %s\n", ip);
    std::exit(2);
  }
  return a;
}

int detect(int passes, int expected) {
  vr::sources::GameSourceSet set;
  int good = 0;
  for (int i = 0; i < passes; ++i) {
    set.detectGame();
    const int id = set.getGameID();
    std::printf("pass %d: game %d\n", i, id);
    if (id == expected) ++good;
    set.clearAllFlags();
  }
  return good == passes ? 0 : 1;
}

int send(const char* from, const char* to, int port, int count) {
  vr::platform::socketLibraryStart();
  auto s = vr::platform::udpSocket();
  if (!vr::platform::bindAddress(s, parse(from), 0)) {
    std::fprintf(stderr, "bind %s failed: %d\n", from, vr::platform::lastSocketError());
    return 2;
  }
  const unsigned char payload[96] = {};  // a DiRT Rally 2 datagram's length
  for (int i = 0; i < count; ++i) {
    if (vr::platform::sendDatagram(s, parse(to), static_cast<std::uint16_t>(port), payload,
                                   sizeof payload) < 0) {
      std::perror("sendto");
      return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  vr::platform::closeSocket(s);
  vr::platform::socketLibraryRelease();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "detect" && argc == 4) return detect(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode == "send" && argc == 6) return send(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  std::fprintf(stderr, "usage: probe_refusal_check detect <passes> <id> | send <from> <to> <port> <count>\n");
  return 2;
}

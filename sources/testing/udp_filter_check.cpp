// Plays both ends of the sender-rule checks between two network namespaces
// (sender_filter_netns.sh, probe_refusal_netns.sh):
//   udp_filter_check receive <port> <accepted> <rejected>
//     opens a UdpReceiver on the port, takes datagrams for up to 5 s and
//     exits 0 when exactly the expected numbers were accepted and dropped;
//     it prints "ready" once the port is open.
//   udp_filter_check detect <passes> <expected game id>
//     runs the real detection that many times; exits 0 when every pass
//     found the expected game (-1: none).
//   udp_filter_check send <bind-ip> <to-ip> <port> <count>
//     sends count datagrams of 96 bytes (a DiRT Rally 2 datagram's length)
//     from bind-ip, one every 5 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/socket.h"
#include "sources/game_source_set.h"
#include "sources/udp_receiver.h"

namespace {

std::uint32_t parse(const char* ip) {
  std::uint32_t a = 0;
  if (!vr::platform::parseIpv4(ip, a)) {
    std::fprintf(stderr, "bad address %s\n", ip);
    std::exit(2);
  }
  return a;
}

std::string dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

int receive(int port, int wantAccepted, int wantRejected) {
  vr::sources::UdpReceiver r;
  if (!r.open(port)) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  int accepted = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end &&
         (accepted < wantAccepted || static_cast<int>(r.rejectedCount()) < wantRejected)) {
    if (r.receive() > 0) {
      ++accepted;
      std::printf("accepted from %s\n", dotted(r.senderAddress).c_str());
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Anything more that arrives late would change the counts: look once more.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  while (r.receive() > 0) ++accepted;
  std::printf("accepted %d rejected %llu\n", accepted,
              static_cast<unsigned long long>(r.rejectedCount()));
  r.close();
  return accepted == wantAccepted && static_cast<int>(r.rejectedCount()) == wantRejected ? 0 : 1;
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
  const unsigned char payload[96] = {};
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
  if (argc == 5 && std::strcmp(argv[1], "receive") == 0)
    return receive(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 4 && std::strcmp(argv[1], "detect") == 0)
    return detect(std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc == 6 && std::strcmp(argv[1], "send") == 0)
    return send(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  std::fprintf(stderr,
               "usage: udp_filter_check receive <port> <accepted> <rejected>\n"
               "       udp_filter_check detect <passes> <expected game id>\n"
               "       udp_filter_check send <bind-ip> <to-ip> <port> <count>\n");
  return 2;
}

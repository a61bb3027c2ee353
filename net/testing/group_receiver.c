/* The controller's end of the multicast path, for multicast_netns.sh: joins
 * 232.11.12.14 on one interface address, prints "ready", then one line per
 * datagram on port 51324 ("<source> <length> <hex>") for the given seconds.
 * A host program (it plays the network peer, like rigsim plays the serial
 * one), so the Windows build builds it with the host's compiler too. Runs
 * only inside a network namespace the script created.
 *
 *   group_receiver <interface address> <seconds>
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s <interface address> <seconds>\n", argv[0]);
    return 2;
  }
  struct ip_mreq m;
  memset(&m, 0, sizeof m);
  if (inet_pton(AF_INET, "232.11.12.14", &m.imr_multiaddr) != 1 ||
      inet_pton(AF_INET, argv[1], &m.imr_interface) != 1)
    return 2;
  int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(51324);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (s < 0 || bind(s, (struct sockaddr*)&a, sizeof a) != 0 ||
      setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
    perror("receiver set-up");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  static unsigned char buf[65536];
  const time_t end = time(NULL) + atoi(argv[2]);
  while (time(NULL) < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    struct timeval tv = {0, 50000};
    if (select(s + 1, &set, NULL, NULL, &tv) <= 0) continue;
    struct sockaddr_in from;
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(s, buf, sizeof buf, 0, (struct sockaddr*)&from, &len);
    if (n <= 0) continue;
    char src[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, src, sizeof src);
    printf("%s %zd ", src, n);
    for (ssize_t i = 0; i < n; ++i) printf("%02X", buf[i]);
    printf("\n");
    fflush(stdout);
  }
  close(s);
  return 0;
}

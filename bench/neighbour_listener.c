/* Listens to rtnetlink as any other process could, for the time a device made again is whole:
 * prints "ready" once it listens, then waits until the device named DEVICE has the hardware
 * address ADDRESS and COUNT distinct PERMANENT IPv4 entries have been added on it, and prints
 * the wall-clock time (microseconds since the epoch, as bash's EPOCHREALTIME) when the last of
 * them came. With "existing" after them, the device is there already with its address, and
 * only the entries are waited for.
 * Usage: neighbour_listener DEVICE ADDRESS COUNT [existing] */
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

static unsigned char seen[1u << 29]; /* a bit for each IPv4 address */

static long long now_microseconds(void) {
  struct timeval now;
  gettimeofday(&now, NULL);
  return (long long)now.tv_sec * 1000000 + now.tv_usec;
}

int main(int argc, char **argv) {
  if (argc != 4 && !(argc == 5 && strcmp(argv[4], "existing") == 0)) {
    fprintf(stderr, "usage: neighbour_listener DEVICE ADDRESS COUNT [existing]\n");
    return 2;
  }
  const char *device = argv[1];
  unsigned char wanted[6];
  if (sscanf(argv[2], "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &wanted[0], &wanted[1], &wanted[2],
             &wanted[3], &wanted[4], &wanted[5]) != 6) {
    return 2;
  }
  const long count = strtol(argv[3], NULL, 10);
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  int size = 64 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
  struct sockaddr_nl local = {.nl_family = AF_NETLINK,
                              .nl_groups = RTMGRP_LINK | RTMGRP_NEIGH};
  if (fd < 0 || bind(fd, (struct sockaddr *)&local, sizeof local) < 0) {
    perror("neighbour_listener");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  int index = 0, address_there = 0;
  if (argc == 5) {
    index = (int)if_nametoindex(argv[1]);
    address_there = index != 0;
  }
  long entries = 0;
  long long last = 0;
  static char buffer[1 << 16];
  while (!(address_there && entries >= count)) {
    ssize_t length = recv(fd, buffer, sizeof buffer, 0);
    if (length < 0) {
      perror("neighbour_listener");
      return 1;
    }
    for (struct nlmsghdr *h = (struct nlmsghdr *)buffer; NLMSG_OK(h, (size_t)length);
         h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_type == RTM_NEWLINK) {
        struct ifinfomsg *link = NLMSG_DATA(h);
        int left = (int)IFLA_PAYLOAD(h);
        const char *name = NULL;
        const unsigned char *hardware = NULL;
        for (struct rtattr *a = IFLA_RTA(link); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
          if (a->rta_type == IFLA_IFNAME) name = RTA_DATA(a);
          if (a->rta_type == IFLA_ADDRESS && RTA_PAYLOAD(a) == 6) hardware = RTA_DATA(a);
        }
        if (name != NULL && strcmp(name, device) == 0) {
          if (link->ifi_index != index) {
            if (index != 0) { /* made again once more: only the last device counts */
              entries = 0;
              memset(seen, 0, sizeof seen);
            }
            index = link->ifi_index;
          }
          address_there = hardware != NULL && memcmp(hardware, wanted, 6) == 0;
          if (address_there) last = now_microseconds();
        }
      } else if (h->nlmsg_type == RTM_NEWNEIGH) {
        struct ndmsg *neighbour = NLMSG_DATA(h);
        if (neighbour->ndm_ifindex != index || neighbour->ndm_family != AF_INET ||
            (neighbour->ndm_state & NUD_PERMANENT) == 0) {
          continue;
        }
        int left = (int)RTM_PAYLOAD(h);
        for (struct rtattr *a = RTM_RTA(neighbour); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
          if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == 4) {
            uint32_t ip;
            memcpy(&ip, RTA_DATA(a), 4);
            if ((seen[ip >> 3] & (1u << (ip & 7))) == 0) {
              seen[ip >> 3] |= (unsigned char)(1u << (ip & 7));
              ++entries;
              last = now_microseconds();
            }
          }
        }
      }
    }
  }
  printf("%lld\n", last);
  return 0;
}

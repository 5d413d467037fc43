// Loaded with LD_PRELOAD into callsign-arp-batch, it makes the kernel refuse one change: the
// RTM_NEWNEIGH request numbered REFUSE_CHANGE (from 1) loses its device, so that the kernel
// itself refuses it (EINVAL) and makes no entry. The kernel has refused no IPv4 entry a TAP
// device was given, so the path that reports a refusal is shown this way. REFUSE_CHANGE=every
// has the kernel refuse them all, as a kernel that never takes an entry would. With
// FALSE_REFUSAL=N instead, the N-th change is made but its acknowledgement comes back as EINVAL,
// as when another process made the same change meanwhile. With RIVAL_AT=N and RIVAL_DELETE=IP,
// just before the N-th change (added or removed) goes out, the entry of IP on the same device
// is deleted, as another process would delete it in the middle of a round.
// With INTERRUPT_DUMPS=N instead, the first N dumps of the table come marked as interrupted
// (NLM_F_DUMP_INTR), as when the table changes while it is read; with RIVAL_DELETE=IP (and no
// RIVAL_AT) beside it, the entry of IP is deleted as the first of them that holds neighbours
// ends, as the change that interrupted it. With REFUSE_LOCK set, a
// local (AF_UNIX) socket cannot be bound, as when the system is out of memory. With
// EVENTS_NOMEM set, every receive on a socket of netlink's multicast groups (a watch's events)
// fails with ENOMEM, as when memory has run out.

#include <dlfcn.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

int requests_seen = 0;
bool neighbour_dump_open = false;  // a dump of the neighbour table was asked for, and not ended
int rival_device = 0;              // the device of RIVAL_DELETE's entry, as a dump showed it
__u32 refused_sequence = 0;
bool refusing = false;

bool is_netlink(const msghdr* message) {
  return message->msg_name != nullptr &&
         static_cast<const sockaddr*>(message->msg_name)->sa_family == AF_NETLINK;
}

template <typename Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Deletes the IPv4 entry `ip` of the device `device_index` on a socket of its own, and waits
// for the kernel's answer.
void delete_as_a_rival(int device_index, const char* ip,
                       ssize_t (*real_sendmsg)(int, const msghdr*, int)) {
  const int rival = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (rival < 0) {
    return;
  }
  struct {
    nlmsghdr header;
    ndmsg neighbour;
    rtattr destination;
    in_addr address;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_DELNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  request.neighbour.ndm_family = AF_INET;
  request.neighbour.ndm_ifindex = device_index;
  request.destination.rta_len = RTA_LENGTH(sizeof(in_addr));
  request.destination.rta_type = NDA_DST;
  inet_pton(AF_INET, ip, &request.address);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  iovec part{&request, sizeof request};
  msghdr message{&kernel, sizeof kernel, &part, 1, nullptr, 0, 0};
  if (real_sendmsg(rival, &message, 0) > 0) {
    char answer[4096];
    recv(rival, answer, sizeof answer, 0);
  }
  close(rival);
}

}  // namespace

extern "C" ssize_t sendmsg(int socket, const msghdr* message, int flags) {
  static const auto real = next_definition<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
  static int changes_seen = 0;
  const char* const rival_at = std::getenv("RIVAL_AT");
  if (rival_at != nullptr && is_netlink(message) && message->msg_iovlen > 0 &&
      message->msg_iov[0].iov_len >= NLMSG_LENGTH(sizeof(ndmsg))) {
    const auto* header = static_cast<const nlmsghdr*>(message->msg_iov[0].iov_base);
    if ((header->nlmsg_type == RTM_NEWNEIGH || header->nlmsg_type == RTM_DELNEIGH) &&
        ++changes_seen == std::atoi(rival_at) && std::getenv("RIVAL_DELETE") != nullptr) {
      delete_as_a_rival(static_cast<const ndmsg*>(NLMSG_DATA(header))->ndm_ifindex,
                        std::getenv("RIVAL_DELETE"), real);
    }
  }
  if (is_netlink(message) && message->msg_iovlen > 0 &&
      message->msg_iov[0].iov_len >= NLMSG_HDRLEN) {
    const auto* header = static_cast<const nlmsghdr*>(message->msg_iov[0].iov_base);
    if (header->nlmsg_type == RTM_GETNEIGH && (header->nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP) {
      neighbour_dump_open = true;
    }
  }
  const char* const refuse = std::getenv("REFUSE_CHANGE");
  const char* const false_refusal = std::getenv("FALSE_REFUSAL");
  if ((refuse != nullptr || false_refusal != nullptr) && is_netlink(message) &&
      message->msg_iovlen > 0 && message->msg_iov[0].iov_len >= NLMSG_LENGTH(sizeof(ndmsg))) {
    auto* header = static_cast<nlmsghdr*>(message->msg_iov[0].iov_base);
    if (header->nlmsg_type == RTM_NEWNEIGH) {
      ++requests_seen;
      if (refuse != nullptr &&
          (std::string_view(refuse) == "every" || requests_seen == std::atoi(refuse))) {
        // No device named: the kernel itself refuses the entry, and makes none.
        static_cast<ndmsg*>(NLMSG_DATA(header))->ndm_ifindex = 0;
      } else if (false_refusal != nullptr && requests_seen == std::atoi(false_refusal)) {
        refused_sequence = header->nlmsg_seq;
        refusing = true;
      }
    }
  }
  return real(socket, message, flags);
}

namespace {

// Where a dumped neighbour is RIVAL_DELETE's entry, its device is the one to delete it on.
void note_rival_device(const nlmsghdr* header) {
  const char* const rival = std::getenv("RIVAL_DELETE");
  in_addr wanted{};
  if (header->nlmsg_type != RTM_NEWNEIGH || rival == nullptr ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)) || inet_pton(AF_INET, rival, &wanted) != 1) {
    return;
  }
  const auto* neighbour = static_cast<const ndmsg*>(NLMSG_DATA(header));
  int left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
  for (const auto* attribute = reinterpret_cast<const rtattr*>(
           static_cast<const char*>(NLMSG_DATA(header)) + NLMSG_ALIGN(sizeof(ndmsg)));
       RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
    if (attribute->rta_type == NDA_DST && RTA_PAYLOAD(attribute) == sizeof(in_addr) &&
        std::memcmp(RTA_DATA(attribute), &wanted, sizeof wanted) == 0) {
      rival_device = neighbour->ndm_ifindex;
    }
  }
}

// Marks the first INTERRUPT_DUMPS dumps of the neighbour table as read while the table
// changed (dumps of addresses and links pass as they are).
void interrupt_dumps(nlmsghdr* first, int left) {
  static int dumps_ended = 0;
  static bool rival_done = false;
  const char* const interrupt = std::getenv("INTERRUPT_DUMPS");
  if (interrupt == nullptr || dumps_ended >= std::atoi(interrupt) || !neighbour_dump_open) {
    return;
  }
  for (nlmsghdr* header = first; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
    if ((header->nlmsg_flags & NLM_F_MULTI) == 0) {
      continue;
    }
    header->nlmsg_flags |= NLM_F_DUMP_INTR;
    note_rival_device(header);
    if (header->nlmsg_type == NLMSG_DONE) {
      ++dumps_ended;
      neighbour_dump_open = false;
      const char* const rival = std::getenv("RIVAL_DELETE");
      if (!rival_done && rival != nullptr && std::getenv("RIVAL_AT") == nullptr) {
        rival_done = true;
        delete_as_a_rival(rival_device, rival,
                          next_definition<ssize_t (*)(int, const msghdr*, int)>("sendmsg"));
      }
      return;
    }
  }
}

}  // namespace

// A netlink socket that listens to multicast groups: the watch's events.
bool is_event_socket(int socket) {
  sockaddr_nl address{};
  socklen_t length = sizeof address;
  return getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.nl_family == AF_NETLINK && address.nl_groups != 0;
}

extern "C" ssize_t recvmsg(int socket, msghdr* message, int flags) {
  static const auto real = next_definition<ssize_t (*)(int, msghdr*, int)>("recvmsg");
  if (std::getenv("EVENTS_NOMEM") != nullptr && is_event_socket(socket)) {
    errno = ENOMEM;  // as where no memory is left to receive into, every time
    return -1;
  }
  const ssize_t received = real(socket, message, flags);
  if (received > 0 && is_netlink(message) && message->msg_iovlen > 0) {
    interrupt_dumps(static_cast<nlmsghdr*>(message->msg_iov[0].iov_base),
                    static_cast<int>(received));
  }
  if (!refusing || received <= 0 || !is_netlink(message) || message->msg_iovlen == 0) {
    return received;
  }
  int left = static_cast<int>(received);
  for (auto* header = static_cast<nlmsghdr*>(message->msg_iov[0].iov_base); NLMSG_OK(header, left);
       header = NLMSG_NEXT(header, left)) {
    if (header->nlmsg_type == NLMSG_ERROR && header->nlmsg_seq == refused_sequence) {
      auto* acknowledgement = static_cast<nlmsgerr*>(NLMSG_DATA(header));
      if (acknowledgement->error == 0) {
        acknowledgement->error = -EINVAL;
      }
    }
  }
  return received;
}

extern "C" int bind(int socket, const sockaddr* address, socklen_t length) {
  static const auto real = next_definition<int (*)(int, const sockaddr*, socklen_t)>("bind");
  if (std::getenv("REFUSE_LOCK") != nullptr && address != nullptr &&
      address->sa_family == AF_UNIX) {
    errno = ENOMEM;
    return -1;
  }
  return real(socket, address, length);
}

/*
 * Reads and changes the IPv4 neighbour entries of one device over rtnetlink. Opening looks the
 * device up by name and keeps its index with a connected socket. Changes go out on that socket
 * through libnl's neighbour objects, while a read opens a socket for itself and walks the messages
 * of the dump by hand, appending to the caller's vector. What opening returns belongs to the
 * caller until close_neighbour_table.
 */
#include <linux/neighbour.h>
#include <net/if.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/rtnl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "batch/neighbour_table.h"

const char* const kNeighbourTableMissing = nullptr;

struct NeighbourTable {
  // Owned: connected when the table is opened, used for the changes and freed on closing.
  nl_sock* socket;
  // Looked up once from the name; reads and changes go by this index alone, so renaming the device
  // does not affect them.
  int device_index;
};

namespace {

// Entries take the kernel's ndm_state unchanged, so the program's own constant has to equal the
// kernel's value; a difference stops the build.
static_assert(kPermanentState == NUD_PERMANENT);

constexpr std::size_t kHardwareAddressLength = 6;
constexpr std::size_t kDumpReadSize = 32768;

// The first octet is in the top byte of the number. Shifting gives network order on any machine:
// 0xC0A80105 becomes 192, 168, 1, 5. The caller gives the result back with nl_addr_put.
nl_addr* ipv4_address(std::uint32_t address) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
      static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  return nl_addr_build(AF_INET, bytes, sizeof bytes);
}

// Length alone is not enough: Linux's loopback device has a six-byte address too, all zero, and a
// NOARP device does not resolve neighbours, so both are turned down by their flags.
bool has_six_byte_addresses(rtnl_link* link) {
  const nl_addr* address = rtnl_link_get_addr(link);
  const unsigned flags = rtnl_link_get_flags(link);
  return address != nullptr && nl_addr_get_len(address) == kHardwareAddressLength &&
         (flags & (IFF_LOOPBACK | IFF_NOARP)) == 0;
}

struct Collect {
  int device_index;
  std::vector<NeighbourEntry>* entries;
};

// One message of the dump, read with libnl's attribute parser: no object is made for an
// entry, which on a large table is most of what reading it costs in user space.
void take_dump_message(const Collect& collect, nlmsghdr* header) {
  // The header check makes sure that the payload holds a whole ndmsg before it is read as one.
  if (header->nlmsg_type != RTM_NEWNEIGH || !nlmsg_valid_hdr(header, sizeof(ndmsg))) {
    return;
  }
  const auto* neighbour = static_cast<const ndmsg*>(nlmsg_data(header));
  // Indexed by attribute type, hence one slot more than NDA_MAX. nlmsg_parse leaves null in the
  // slots of absent attributes.
  nlattr* attributes[NDA_MAX + 1];
  // The dump is asked for by family only, so neighbours of other devices come along and are
  // dropped here. The order matters: the attributes may be looked at only once nlmsg_parse has
  // filled them.
  if (neighbour->ndm_family != AF_INET || neighbour->ndm_ifindex != collect.device_index ||
      nlmsg_parse(header, sizeof(ndmsg), attributes, NDA_MAX, nullptr) < 0 ||
      attributes[NDA_DST] == nullptr || nla_len(attributes[NDA_DST]) != 4) {
    return;
  }
  const auto* ip = static_cast<const std::uint8_t*>(nla_data(attributes[NDA_DST]));
  NeighbourEntry entry{
      std::uint32_t{ip[0]} << 24 | std::uint32_t{ip[1]} << 16 | std::uint32_t{ip[2]} << 8 | ip[3],
      {},
      false,
      neighbour->ndm_state};
  // An entry without a six-byte link address, such as one still being resolved, is kept, but
  // has_hardware_address is not set.
  const nlattr* link_address = attributes[NDA_LLADDR];
  if (link_address != nullptr &&
      static_cast<std::size_t>(nla_len(link_address)) == kHardwareAddressLength) {
    std::memcpy(entry.hardware_address.data(), nla_data(link_address), kHardwareAddressLength);
    entry.has_hardware_address = true;
  }
  collect.entries->push_back(entry);
}

}  // namespace

NeighbourTable* open_neighbour_table(const char* device, std::string& error) {
  nl_sock* socket = nl_socket_alloc();
  if (socket == nullptr) {
    error = nl_geterror(NLE_NOMEM);
    return nullptr;
  }
  int result = nl_connect(socket, NETLINK_ROUTE);
  rtnl_link* link = nullptr;
  if (result == 0) {
    result = rtnl_link_get_kernel(socket, 0, device, &link);
  }
  // One test for both steps: after a failed connect the lookup was skipped and its error is still
  // in result. No link is held here, so only the socket is freed.
  if (result < 0) {
    const bool missing = result == -NLE_OBJ_NOTFOUND || result == -NLE_NODEV;
    error = missing ? "no such network device" : nl_geterror(result);
    nl_socket_free(socket);
    return nullptr;
  }
  // What is needed of the link is taken before its reference is given back.
  const bool usable = has_six_byte_addresses(link);
  const int device_index = rtnl_link_get_ifindex(link);
  rtnl_link_put(link);
  if (!usable) {
    error = "not a device with six-byte hardware addresses";
    nl_socket_free(socket);
    return nullptr;
  }
  return new NeighbourTable{socket, device_index};
}

bool read_neighbour_table(NeighbourTable* table, std::vector<NeighbourEntry>& entries,
                          std::string& error) {
  // A socket of its own: the dump's messages are read here, not by libnl's receiving loop,
  // so the changes' socket keeps the sequence numbers libnl expects.
  nl_sock* socket = nl_socket_alloc();
  if (socket == nullptr) {
    error = nl_geterror(NLE_NOMEM);
    return false;
  }
  const Collect collect{table->device_index, &entries};
  // Reads of 32 KiB let the kernel fill each part of the dump to the most it sends at once;
  // each read's messages are walked where they lie.
  nl_socket_set_msg_buf_size(socket, kDumpReadSize);
  int result = nl_connect(socket, NETLINK_ROUTE);
  if (result >= 0) {
    result = nl_rtgen_request(socket, RTM_GETNEIGH, AF_INET, NLM_F_DUMP);
  }
  // The dump comes in several reads and ends at NLMSG_DONE or at the first error. On failure,
  // entries may already hold what was read before it.
  for (bool done = false; result >= 0 && !done;) {
    sockaddr_nl peer;
    unsigned char* buffer = nullptr;
    // A positive result is the number of bytes read, into a buffer that nl_recv allocates anew and
    // this loop frees.
    result = nl_recv(socket, &peer, &buffer, nullptr);
    if (result == 0) {
      result = -NLE_MSG_TRUNC;  // the dump ended before its last message
    }
    int left = result;
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); result > 0 && nlmsg_ok(header, left);
         header = nlmsg_next(header, &left)) {
      if (header->nlmsg_type == NLMSG_DONE) {
        done = true;
      } else if (header->nlmsg_type == NLMSG_ERROR) {
        const auto* failure = static_cast<const nlmsgerr*>(nlmsg_data(header));
        // The kernel sends a negative errno, turned here into libnl's negative code: -EPERM
        // becomes -NLE_PERM. An error of zero counts as a failure too, as a dump is not answered
        // that way. The negative result ends both loops.
        result = failure->error < 0 ? -nl_syserr2nlerr(-failure->error) : -NLE_FAILURE;
      } else {
        take_dump_message(collect, header);
      }
    }
    std::free(buffer);
  }
  nl_socket_free(socket);
  if (result < 0) {
    error = nl_geterror(result);
    return false;
  }
  return true;
}

std::string change_neighbour_entry(NeighbourTable* table, const TableChange& change,
                                   bool& no_permission) {
  rtnl_neigh* neighbour = rtnl_neigh_alloc();
  if (neighbour == nullptr) {
    return nl_geterror(NLE_NOMEM);
  }
  rtnl_neigh_set_ifindex(neighbour, table->device_index);
  rtnl_neigh_set_family(neighbour, AF_INET);
  nl_addr* destination = ipv4_address(change.ip_address);
  rtnl_neigh_set_dst(neighbour, destination);
  int result;
  if (change.kind == ChangeKind::kRemove) {
    // Family, device index and destination are enough to name the entry to remove.
    result = rtnl_neigh_delete(table->socket, neighbour, 0);
  } else {
    nl_addr* link_address =
        nl_addr_build(AF_LLC, change.hardware_address.data(), kHardwareAddressLength);
    rtnl_neigh_set_lladdr(neighbour, link_address);
    rtnl_neigh_set_state(neighbour, NUD_PERMANENT);
    // The two flags together let one request serve for both cases: it creates a missing entry and
    // overwrites one that is there.
    result = rtnl_neigh_add(table->socket, neighbour, NLM_F_CREATE | NLM_F_REPLACE);
    nl_addr_put(link_address);
  }
  // The neighbour object holds references of its own to the addresses, so those made here are
  // given back separately.
  nl_addr_put(destination);
  rtnl_neigh_put(neighbour);
  // Told apart from other failures because changing the table needs a privilege that reading it
  // does not.
  no_permission = result == -NLE_PERM;
  return result < 0 ? nl_geterror(result) : "";
}

// The table must not be null, nor be used afterwards.
void close_neighbour_table(NeighbourTable* table) {
  nl_socket_free(table->socket);
  delete table;
}

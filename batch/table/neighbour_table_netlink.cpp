/*
 * Reads and changes a device's neighbour entries and addresses over route netlink with libnl, and
 * gathers the kernel's events about the device. open_neighbour_table turns the device's name into
 * an index once, and the later table calls go by that index. The table's socket carries the
 * changes, while each dump has a socket of its own and passes its messages through a callback to a
 * function that decodes them. Events come on a separate non-blocking socket, which
 * read_table_events empties at each call. A new hardware address is set between
 * read_others_entries and put_back_entry, which save and restore the entries it would lose.
 */
#include <linux/if_addr.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/rtnl.h>
#include <sys/socket.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "batch/table/neighbour_table.h"
#include "batch/table/netlink_messages.h"
#include "cli/owned.h"

// Null says that the table can be reached; the implementation without libnl has a message here.
const char* const kNeighbourTableMissing = nullptr;

using Socket = Owned<nl_sock, nl_socket_free>;
using Address = Owned<nl_addr, nl_addr_put>;
using Link = Owned<rtnl_link, rtnl_link_put>;
using Neighbour = Owned<rtnl_neigh, rtnl_neigh_put>;
using Message = Owned<nl_msg, nlmsg_free>;
using Callbacks = Owned<nl_cb, nl_cb_put>;

// The index and the flags are those found at opening and are not read again; set_device_address
// alone changes the address kept here.
struct NeighbourTable {
  Socket socket;
  int device_index;
  HardwareAddress device_address;
  unsigned device_flags;
};

// Kept apart from NeighbourTable, so that events nobody asked for never mix with the answers to
// changes.
struct TableEvents {
  Socket socket;
};

namespace {

// read_neighbour_message hands the kernel's state bits on unchanged, so the constant has to equal
// the kernel's own value.
static_assert(kPermanentState == NUD_PERMANENT);

constexpr std::size_t kHardwareAddressLength = 6;
constexpr std::size_t kDumpReadSize = 32768;
// A dump the table's changes interrupted is read again this many times before it is an error.
constexpr int kDumpAttempts = 4;

// Takes the address as a number with its first byte highest and splits it by shifts, which does
// not depend on the machine's byte order: 0x2C000009 becomes 44, 0, 0, 9, or 44.0.0.9. The result
// is null when memory runs out.
Address ipv4_address(std::uint32_t address) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
      static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  return Address(nl_addr_build(AF_INET, bytes, sizeof bytes));
}

// AF_LLC is the family libnl gives to link-layer addresses. The result is null when memory runs
// out.
Address hardware_address(const HardwareAddress& address) {
  return Address(nl_addr_build(AF_LLC, address.data(), kHardwareAddressLength));
}

// The reverse of ipv4_address: the bytes 44, 0, 0, 9 give 0x2C000009. It reads four bytes
// unchecked, so the caller must have compared the attribute's length first.
std::uint32_t ipv4_of(const nlattr* attribute) {
  const auto* ip = static_cast<const std::uint8_t*>(nla_data(attribute));
  return std::uint32_t{ip[0]} << 24 | std::uint32_t{ip[1]} << 16 | std::uint32_t{ip[2]} << 8 |
         ip[3];
}

// Takes libnl's negative code as it was returned. An object not found is read as a missing device,
// which is right for link lookups; change_neighbour_entry has to sort out that code itself before
// it comes here.
TableError error_of(int result) {
  switch (-result) {
    case NLE_OBJ_NOTFOUND:
    case NLE_NODEV:
      return {TableError::Kind::kNoDevice, "no such network device"};
    case NLE_PERM:
      return {TableError::Kind::kNoPermission, nl_geterror(result)};
    case NLE_DUMP_INTR:
      return {TableError::Kind::kOther, "the table kept changing while it was read"};
    default:
      return {TableError::Kind::kOther, nl_geterror(result)};
  }
}

// libnl's calls give a negative code on failure and zero or a count otherwise, so a positive
// result is a success too.
TableError result_error(int result) { return result < 0 ? error_of(result) : TableError{}; }

// What take_dump_message gets through libnl's untyped context pointer; the vector stays the
// caller's.
struct Collect {
  int device_index;
  std::vector<NeighbourEntry>* entries;
};

// Answers NL_OK for a message it passes over as well, since another answer could end the dump
// before its last entry.
int take_dump_message(nl_msg* message, void* context) {
  const Collect& collect = *static_cast<const Collect*>(context);
  if (auto entry = read_neighbour_message(nlmsg_hdr(message), collect.device_index)) {
    collect.entries->push_back(*entry);
  }
  return NL_OK;
}

struct CollectAddresses {
  int device_index;
  std::vector<std::uint32_t>* addresses;
};

// Works as take_dump_message does, for the device's addresses.
int take_address_message(nl_msg* message, void* context) {
  const CollectAddresses& collect = *static_cast<const CollectAddresses*>(context);
  if (auto address = read_address_message(nlmsg_hdr(message), collect.device_index)) {
    collect.addresses->push_back(*address);
  }
  return NL_OK;
}

// Carries the device's hardware address too, because is_others_lasting_entry needs it to tell the
// device's own NOARP entries from those set by others.
struct CollectOthers {
  int device_index;
  HardwareAddress device_address;
  std::vector<OthersEntry>* others;
};

// The IP address of an entry the caller has checked, as text.
std::string entry_address_text(const nlmsghdr* message) {
  // libnl's readers take pointers that are not const; the message is only read here.
  auto* header = const_cast<nlmsghdr*>(message);
  const auto* neighbour = static_cast<const ndmsg*>(nlmsg_data(header));
  // The parser files attributes by their type number, from 0 to NDA_MAX, hence the one place more.
  nlattr* attributes[NDA_MAX + 1];
  // Stays "?" when the message has no destination of the length its family calls for.
  char text[INET6_ADDRSTRLEN] = "?";
  // inet_ntop reads 4 or 16 bytes by the family alone, so the attribute's length must match first.
  if (nlmsg_parse(header, sizeof(ndmsg), attributes, NDA_MAX, nullptr) >= 0 &&
      attributes[NDA_DST] != nullptr &&
      nla_len(attributes[NDA_DST]) == (neighbour->ndm_family == AF_INET ? 4 : 16)) {
    inet_ntop(neighbour->ndm_family, nla_data(attributes[NDA_DST]), text, sizeof text);
  }
  return text;
}

int take_others_message(nl_msg* message, void* context) {
  const CollectOthers& collect = *static_cast<const CollectOthers*>(context);
  const nlmsghdr* header = nlmsg_hdr(message);
  if (is_others_lasting_entry(header, collect.device_index, collect.device_address)) {
    // The whole message is copied, header included, because libnl's buffer does not outlast the
    // callback and put_back_entry needs the header's length field later.
    collect.others->push_back(
        {std::string(reinterpret_cast<const char*>(header), header->nlmsg_len),
         entry_address_text(header)});
  }
  return NL_OK;
}

// One dump of the kernel's `request` (RTM_GETNEIGH, RTM_GETADDR) for `family`, each message
// handed to `take`, through libnl's own receiving path.
int dump(int request, int family, nl_recvmsg_msg_cb_t take, void* context) {
  // A socket for each dump means that whatever a failed or interrupted one leaves unread goes with
  // it and cannot be taken for the answer to a later change.
  const Socket socket(nl_socket_alloc());
  if (!socket) {
    return -NLE_NOMEM;
  }
  // Reads of 32 KiB let the kernel fill each part of the dump to the most it sends at once.
  nl_socket_set_msg_buf_size(socket.get(), kDumpReadSize);
  int result = nl_connect(socket.get(), NETLINK_ROUTE);
  if (result >= 0) {
    // The callback is in place before the request goes out, so the first message already reaches
    // `take`.
    result = nl_socket_modify_cb(socket.get(), NL_CB_VALID, NL_CB_CUSTOM, take, context);
  }
  if (result >= 0) {
    result = nl_rtgen_request(socket.get(), request, family, NLM_F_DUMP);
  }
  if (result >= 0) {
    // Reads on to the end of the dump. If the table changed meanwhile the result is
    // -NLE_DUMP_INTR, and what `take` has gathered may be incomplete.
    result = nl_recvmsgs_default(socket.get());
  }
  return result;
}

// One RTM_NEWLINK for the device: its address, its up flag, or both.
constexpr int kUpAsItIs = -1;
// A null `address` leaves the address alone; `up` is 1 to raise the link, 0 to lower it and
// kUpAsItIs to leave it. The result is libnl's code, negative on failure.
int change_link(NeighbourTable* table, const nl_addr* address, int up) {
  const Link original(rtnl_link_alloc());
  const Link changes(rtnl_link_alloc());
  if (!original || !changes) {
    return -NLE_NOMEM;
  }
  // `original` serves only to say which link is meant; what is to change stands in `changes`.
  rtnl_link_set_ifindex(original.get(), table->device_index);
  if (address != nullptr) {
    rtnl_link_set_addr(changes.get(), const_cast<nl_addr*>(address));
  }
  if (up > 0) {
    rtnl_link_set_flags(changes.get(), IFF_UP);
  } else if (up == 0) {
    rtnl_link_unset_flags(changes.get(), IFF_UP);
  }
  // Waits for the kernel's answer, so a following call finds this change already made or refused.
  return rtnl_link_change(table->socket.get(), original.get(), changes.get(), 0);
}

}  // namespace

// The loopback flag is looked at first because Linux gives its loopback device a six-byte address
// of zeros, which would pass the test of the length.
const char* unusable_reason(unsigned flags, std::size_t address_length) {
  if ((flags & IFF_LOOPBACK) != 0) {
    return "a loopback device";
  }
  if (address_length != kHardwareAddressLength) {
    return "no six-byte hardware addresses";  // a TUN device's, say, has none
  }
  // A link without ARP (a fully static net) holds and uses PERMANENT entries all the same.
  return nullptr;
}

std::optional<NeighbourEntry> read_neighbour_message(const nlmsghdr* message, int device_index) {
  auto* header = const_cast<nlmsghdr*>(message);
  // The type and the room for an ndmsg are checked before the payload is read as one.
  if (header->nlmsg_type != RTM_NEWNEIGH || !nlmsg_valid_hdr(header, sizeof(ndmsg))) {
    return std::nullopt;
  }
  const auto* neighbour = static_cast<const ndmsg*>(nlmsg_data(header));
  nlattr* attributes[NDA_MAX + 1];
  // libnl's attribute parser makes no object for an entry, which on a large table is most of
  // what reading it costs in user space.
  if (neighbour->ndm_family != AF_INET || neighbour->ndm_ifindex != device_index ||
      nlmsg_parse(header, sizeof(ndmsg), attributes, NDA_MAX, nullptr) < 0 ||
      attributes[NDA_DST] == nullptr || nla_len(attributes[NDA_DST]) != 4) {
    return std::nullopt;
  }
  // An entry without a usable hardware address is still returned, with zeros and
  // has_hardware_address false; one the kernel is still resolving looks like this.
  NeighbourEntry entry{ipv4_of(attributes[NDA_DST]), {}, false, neighbour->ndm_state, false};
  const nlattr* link_address = attributes[NDA_LLADDR];
  // Only exactly six bytes are copied, which is all the array is given.
  if (link_address != nullptr &&
      static_cast<std::size_t>(nla_len(link_address)) == kHardwareAddressLength) {
    std::memcpy(entry.hardware_address.data(), nla_data(link_address), kHardwareAddressLength);
    entry.has_hardware_address = true;
  }
  const nlattr* protocol = attributes[NDA_PROTOCOL];
  // The tag is the one change_neighbour_entry puts on what it writes. An entry without the
  // attribute counts as not ours.
  entry.ours = protocol != nullptr && nla_len(protocol) >= 1 &&
               nla_get_u8(const_cast<nlattr*>(protocol)) == kOurNeighbourProtocol;
  return entry;
}

bool is_others_lasting_entry(const nlmsghdr* message, int device_index,
                             const HardwareAddress& device_address) {
  auto* header = const_cast<nlmsghdr*>(message);
  if (header->nlmsg_type != RTM_NEWNEIGH || !nlmsg_valid_hdr(header, sizeof(ndmsg))) {
    return false;
  }
  const auto* neighbour = static_cast<const ndmsg*>(nlmsg_data(header));
  nlattr* attributes[NDA_MAX + 1];
  // Proxy entries are left out, and so is any entry that is neither PERMANENT nor NOARP, as the
  // kernel can learn those again.
  if ((neighbour->ndm_family != AF_INET && neighbour->ndm_family != AF_INET6) ||
      neighbour->ndm_ifindex != device_index || (neighbour->ndm_flags & NTF_PROXY) != 0 ||
      (neighbour->ndm_state & (NUD_PERMANENT | NUD_NOARP)) == 0 ||
      nlmsg_parse(header, sizeof(ndmsg), attributes, NDA_MAX, nullptr) < 0 ||
      attributes[NDA_DST] == nullptr) {
    return false;
  }
  const nlattr* protocol = attributes[NDA_PROTOCOL];
  if (protocol != nullptr && nla_len(protocol) >= 1 &&
      nla_get_u8(const_cast<nlattr*>(protocol)) == kOurNeighbourProtocol) {
    return false;  // ours: the list puts it back
  }
  // A PERMANENT entry counts whatever its hardware address is, even if it has none; the tests
  // below are for NOARP alone.
  if ((neighbour->ndm_state & NUD_PERMANENT) != 0) {
    return true;
  }
  const nlattr* link_address = attributes[NDA_LLADDR];
  if (link_address == nullptr ||
      static_cast<std::size_t>(nla_len(link_address)) != kHardwareAddressLength) {
    return false;
  }
  HardwareAddress address;
  std::memcpy(address.data(), nla_data(link_address), kHardwareAddressLength);
  // The lowest bit of the first byte marks a group address. A NOARP entry for 01:00:5e:00:00:01 is
  // left out, as 0x01 & 1 is 1, while one for 12:34:56:78:9a:bc counts unless that is the device's
  // own address.
  return (address[0] & 1u) == 0 && address != device_address;
}

std::optional<std::uint32_t> read_address_message(const nlmsghdr* message, int device_index) {
  auto* header = const_cast<nlmsghdr*>(message);
  if (header->nlmsg_type != RTM_NEWADDR || !nlmsg_valid_hdr(header, sizeof(ifaddrmsg))) {
    return std::nullopt;
  }
  const auto* address = static_cast<const ifaddrmsg*>(nlmsg_data(header));
  nlattr* attributes[IFA_MAX + 1];
  if (address->ifa_family != AF_INET || static_cast<int>(address->ifa_index) != device_index ||
      nlmsg_parse(header, sizeof(ifaddrmsg), attributes, IFA_MAX, nullptr) < 0) {
    return std::nullopt;
  }
  // The device's own address is IFA_LOCAL; IFA_ADDRESS is the peer's on a point-to-point link,
  // and the same otherwise.
  const nlattr* local =
      attributes[IFA_LOCAL] != nullptr ? attributes[IFA_LOCAL] : attributes[IFA_ADDRESS];
  // ipv4_of needs these four bytes, so another length gives no address.
  if (local == nullptr || nla_len(local) != 4) {
    return std::nullopt;
  }
  return ipv4_of(local);
}

// Messages must be given in the order they came: a link message sets `device_index`, and the
// address and neighbour messages after it are matched against that value.
std::optional<TableEvent> read_event_message(const nlmsghdr* message, const char* device,
                                             int& device_index) {
  auto* header = const_cast<nlmsghdr*>(message);
  const auto type = header->nlmsg_type;
  if ((type == RTM_NEWLINK || type == RTM_DELLINK) && nlmsg_valid_hdr(header, sizeof(ifinfomsg))) {
    const auto* link = static_cast<const ifinfomsg*>(nlmsg_data(header));
    nlattr* attributes[IFLA_MAX + 1];
    if (nlmsg_parse(header, sizeof(ifinfomsg), attributes, IFLA_MAX, nullptr) < 0 ||
        attributes[IFLA_IFNAME] == nullptr) {
      return std::nullopt;
    }
    const char* name = static_cast<const char*>(nla_data(attributes[IFLA_IFNAME]));
    const int length = nla_len(attributes[IFLA_IFNAME]);
    // If strnlen finds no end within the attribute, strcmp would read past it, so such a name is
    // taken as not matching.
    if (length <= 0 ||
        strnlen(name, static_cast<std::size_t>(length)) == static_cast<std::size_t>(length) ||
        std::strcmp(name, device) != 0) {
      // Another device's; or this one's index under another name: renamed away.
      if (type == RTM_NEWLINK && device_index != 0 && link->ifi_index == device_index) {
        device_index = 0;
        return TableEvent::kDeviceGone;
      }
      return std::nullopt;
    }
    if (type == RTM_DELLINK) {
      device_index = 0;
      return TableEvent::kDeviceGone;
    }
    // The index is taken from each matching message, so a device made again under the same name is
    // followed to its new index.
    device_index = link->ifi_index;
    return TableEvent::kDeviceChanged;
  }
  if ((type == RTM_NEWADDR || type == RTM_DELADDR) && nlmsg_valid_hdr(header, sizeof(ifaddrmsg))) {
    const auto* address = static_cast<const ifaddrmsg*>(nlmsg_data(header));
    // While no device is known the index is 0, and address messages are then passed over, as
    // neighbour messages are below.
    if (address->ifa_family == AF_INET && device_index != 0 &&
        static_cast<int>(address->ifa_index) == device_index) {
      return TableEvent::kAddressesChanged;
    }
    return std::nullopt;
  }
  if ((type == RTM_NEWNEIGH || type == RTM_DELNEIGH) && nlmsg_valid_hdr(header, sizeof(ndmsg))) {
    const auto* neighbour = static_cast<const ndmsg*>(nlmsg_data(header));
    if (neighbour->ndm_family == AF_INET && device_index != 0 &&
        neighbour->ndm_ifindex == device_index) {
      return TableEvent::kEntriesChanged;
    }
  }
  return std::nullopt;
}

TableError open_neighbour_table(const char* device, OpenedTable& table) {
  table.reset();
  Socket socket(nl_socket_alloc());
  if (!socket) {
    return error_of(-NLE_NOMEM);
  }
  int result = nl_connect(socket.get(), NETLINK_ROUTE);
  rtnl_link* got = nullptr;
  if (result == 0) {
    // Index 0 makes libnl look the link up by name.
    result = rtnl_link_get_kernel(socket.get(), 0, device, &got);
  }
  // Takes the link over before the result is looked at, so it is released on every way out.
  const Link link(got);
  if (result < 0) {
    return error_of(result);
  }
  const unsigned flags = rtnl_link_get_flags(link.get());
  const nl_addr* address = rtnl_link_get_addr(link.get());
  // A link without an address counts as length 0 and is refused here, so the copy below has a
  // non-null address of six bytes.
  if (const char* const unusable =
          unusable_reason(flags, address == nullptr ? 0 : nl_addr_get_len(address))) {
    return {TableError::Kind::kUnusable, unusable};
  }
  HardwareAddress device_address{};
  std::memcpy(device_address.data(), nl_addr_get_binary_addr(address), kHardwareAddressLength);
  table.reset(new NeighbourTable{std::move(socket), rtnl_link_get_ifindex(link.get()),
                                 device_address, flags});
  return {};
}

// Replaces what `entries` held. After an error the vector may hold part of the table and is not to
// be used.
TableError read_neighbour_table(NeighbourTable* table, std::vector<NeighbourEntry>& entries) {
  Collect collect{table->device_index, &entries};
  // Starting from the interrupted code lets the loop run its first dump.
  int result = -NLE_DUMP_INTR;
  for (int attempt = 0; attempt < kDumpAttempts && result == -NLE_DUMP_INTR; ++attempt) {
    // Each attempt starts empty, or entries from an interrupted dump would appear twice. Attempts
    // 0 to 3 make four dumps at most, and any result but an interruption ends the loop.
    entries.clear();
    result = dump(RTM_GETNEIGH, AF_INET, take_dump_message, &collect);
  }
  return result_error(result);
}

// Adding and altering go the same way, as a request that creates the entry or replaces it; removal
// needs only the device and the IP address.
TableError change_neighbour_entry(NeighbourTable* table, const TableChange& change) {
  const Neighbour neighbour(rtnl_neigh_alloc());
  const Address destination = ipv4_address(change.ip_address);
  const Address link_address =
      change.kind == ChangeKind::kRemove ? nullptr : hardware_address(change.hardware_address);
  // A missing link address means exhausted memory only where one was asked for; a removal has none
  // by design.
  if (!neighbour || !destination || (change.kind != ChangeKind::kRemove && !link_address)) {
    return error_of(-NLE_NOMEM);
  }
  rtnl_neigh_set_ifindex(neighbour.get(), table->device_index);
  rtnl_neigh_set_family(neighbour.get(), AF_INET);
  rtnl_neigh_set_dst(neighbour.get(), destination.get());
  int result;
  if (change.kind == ChangeKind::kRemove) {
    result = rtnl_neigh_delete(table->socket.get(), neighbour.get(), 0);
    if (result == -NLE_OBJ_NOTFOUND) {
      result = 0;  // gone already, as another process removed it meanwhile: what was asked
    }
  } else {
    rtnl_neigh_set_lladdr(neighbour.get(), link_address.get());
    // A PERMANENT entry does not age and is not resolved again by ARP.
    rtnl_neigh_set_state(neighbour.get(), NUD_PERMANENT);
    // libnl has no setter for the protocol: it goes into the message libnl builds.
    nl_msg* built = nullptr;
    result = rtnl_neigh_build_add_request(neighbour.get(), NLM_F_CREATE | NLM_F_REPLACE, &built);
    // Owns the message from here on, so it is freed if adding the attribute fails.
    Message message(built);
    if (result >= 0) {
      // This tag is how a later read knows the entry as ours, and how is_others_lasting_entry
      // leaves it out.
      result = nla_put_u8(message.get(), NDA_PROTOCOL, kOurNeighbourProtocol);
    }
    if (result >= 0) {
      result = nl_send_sync(table->socket.get(), message.release());  // which frees it
    }
  }
  // error_of would call this a missing device.
  if (result == -NLE_OBJ_NOTFOUND) {
    return {TableError::Kind::kOther, nl_geterror(result)};  // an entry's, not the device's
  }
  return result_error(result);
}

int neighbour_table_device_index(const NeighbourTable* table) { return table->device_index; }

// Gives the address from the opening or from the last successful set_device_address, without
// asking the kernel.
HardwareAddress neighbour_table_device_address(const NeighbourTable* table) {
  return table->device_address;
}

TableError read_device_ipv4_addresses(NeighbourTable* table,
                                      std::vector<std::uint32_t>& addresses) {
  // The callback only appends, so addresses from an earlier call have to go first.
  addresses.clear();
  CollectAddresses collect{table->device_index, &addresses};
  return result_error(dump(RTM_GETADDR, AF_INET, take_address_message, &collect));
}

// Tries the plain change first and takes the link down only if the driver answers busy and the
// link was up when the table was opened. Entries of others that should survive must be read with
// read_others_entries beforehand.
TableError set_device_address(NeighbourTable* table, const HardwareAddress& address) {
  const Address link_address = hardware_address(address);
  if (!link_address) {
    return error_of(-NLE_NOMEM);
  }
  int result = change_link(table, link_address.get(), kUpAsItIs);
  if (result == -NLE_BUSY && (table->device_flags & IFF_UP) != 0) {
    // This driver takes a new address only while the link is down: down, the address, and up
    // again whatever the address's answer, so that a link that was up is never left down.
    result = change_link(table, nullptr, 0);
    // If the link could not be taken down, neither the address nor the flag is tried again.
    if (result >= 0) {
      result = change_link(table, link_address.get(), kUpAsItIs);
      const int up = change_link(table, nullptr, 1);
      // The address's own error comes before one from raising the link; when the address was
      // taken, the answer is that of raising it.
      result = result < 0 ? result : up;
    }
  }
  // Kept in step with the device, since read_others_entries compares NOARP entries with it.
  if (result >= 0) {
    table->device_address = address;
  }
  return result_error(result);
}

TableError read_others_entries(NeighbourTable* table, std::vector<OthersEntry>& others) {
  CollectOthers collect{table->device_index, table->device_address, &others};
  int result = -NLE_DUMP_INTR;
  for (int attempt = 0; attempt < kDumpAttempts && result == -NLE_DUMP_INTR; ++attempt) {
    others.clear();
    // AF_UNSPEC brings the IPv4 and IPv6 entries in one dump, as a change of address affects both.
    result = dump(RTM_GETNEIGH, AF_UNSPEC, take_others_message, &collect);
  }
  return result_error(result);
}

// `entry` has to come from read_others_entries, whose copy starts with the kernel's message
// header.
TableError put_back_entry(NeighbourTable* table, const OthersEntry& entry) {
  const auto* held = reinterpret_cast<const nlmsghdr*>(entry.message.data());
  // A new header carries the request's own type and flags, and only what follows the old one is
  // copied: of a message of 76 bytes, the 60 after the 16-byte header. Replacing lets the entry go
  // over one that has appeared for the same address meanwhile.
  Message message(nlmsg_alloc_simple(RTM_NEWNEIGH, NLM_F_CREATE | NLM_F_REPLACE));
  if (message == nullptr) {
    return error_of(-NLE_NOMEM);
  }
  // The entry's own header and attributes, as the kernel gave them: it reads them as a request.
  int result =
      nlmsg_append(message.get(), NLMSG_DATA(held), held->nlmsg_len - NLMSG_HDRLEN, NLMSG_ALIGNTO);
  if (result >= 0) {
    result = nl_send_sync(table->socket.get(), message.release());  // which frees it
  }
  return result_error(result);
}

// Deleting the table frees its socket, which closes the connection.
void close_neighbour_table(NeighbourTable* table) { delete table; }

namespace {

// Points at the caller's index instead of copying it, so that a link message changes what the next
// messages of the same read are matched against.
struct EventContext {
  const char* device;
  int* device_index;
  EventsSeen* seen;
};

int take_event(nl_msg* message, void* context) {
  EventContext& c = *static_cast<EventContext*>(context);
  if (auto event = read_event_message(nlmsg_hdr(message), c.device, *c.device_index)) {
    c.seen->add(*event);
  }
  return NL_OK;
}

}  // namespace

TableError open_table_events(OpenedEvents& events) {
  events.reset();
  Socket socket(nl_socket_alloc());
  if (!socket) {
    return error_of(-NLE_NOMEM);
  }
  // Events answer no request of this socket, so their sequence numbers would fail libnl's check.
  nl_socket_disable_seq_check(socket.get());
  int result = nl_connect(socket.get(), NETLINK_ROUTE);
  if (result >= 0) {
    // The list of groups ends with 0. Neighbour events are on from the start;
    // hear_neighbour_events turns them off and on.
    result = nl_socket_add_memberships(socket.get(), RTNLGRP_LINK, RTNLGRP_NEIGH,
                                       RTNLGRP_IPV4_IFADDR, 0);
  }
  if (result >= 0) {
    // read_table_events reads until nothing is waiting, and on a blocking socket it would hang
    // there.
    result = nl_socket_set_nonblocking(socket.get());
  }
  if (result < 0) {
    return error_of(result);
  }
  events.reset(new TableEvents{std::move(socket)});
  return {};
}

// For waiting until events arrive; the descriptor still belongs to `events` and is not to be
// closed by the caller.
int table_events_descriptor(const TableEvents* events) {
  return nl_socket_get_fd(events->socket.get());
}

// Adds to `seen` without clearing it, and what was added before an error stays there.
TableError read_table_events(TableEvents* events, const char* device, int& device_index,
                             EventsSeen& seen) {
  EventContext context{device, &device_index, &seen};
  nl_sock* const socket = events->socket.get();
  // The context lives on this call's stack, so the callback is set anew each time.
  nl_socket_modify_cb(socket, NL_CB_VALID, NL_CB_CUSTOM, take_event, &context);
  // nl_socket_get_cb adds a reference, which Callbacks gives back at the end.
  const Callbacks callbacks(nl_socket_get_cb(socket));
  for (;;) {
    const int result = nl_recvmsgs_report(socket, callbacks.get());
    // A positive result is a count of messages handled, after which the loop asks again; only zero
    // or NLE_AGAIN means that the queue is empty.
    if (result == 0 || result == -NLE_AGAIN) {
      return {};  // nothing more is waiting
    }
    // libnl says NLE_NOMEM both for the kernel's ENOBUFS, events it dropped, and for memory
    // that ran out, which reading again cannot mend: errno tells them apart.
    if (result == -NLE_NOMEM && errno == ENOBUFS) {
      // Dropped events cannot be recovered, so the caller is told of the loss and reading goes on
      // with those still queued.
      seen.add(TableEvent::kOverflow);
      continue;
    }
    if (result < 0) {
      return error_of(result);
    }
  }
}

// Link and address events keep coming either way, so the device is still followed while its
// neighbour events are off.
void hear_neighbour_events(TableEvents* events, bool on) {
  if (on) {
    nl_socket_add_memberships(events->socket.get(), RTNLGRP_NEIGH, 0);
  } else {
    nl_socket_drop_memberships(events->socket.get(), RTNLGRP_NEIGH, 0);
  }
}

void close_table_events(TableEvents* events) { delete events; }

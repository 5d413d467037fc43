// The reading of the kernel's messages on arbitrary bytes: the dump's RTM_NEWNEIGH entries and
// RTM_NEWADDR addresses, and the events of links, addresses and neighbours, through the same
// functions the program uses, with every attribute missing, repeated, short or long; and the
// choice of the entries of others that an address change puts back. Nothing
// read may come from beyond a message, and what is read must say what its bytes say.

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "batch/table/netlink_messages.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/netlink_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int device_index = 0;
  FuzzMessages(data, size).each([&device_index](const nlmsghdr* message) {
    const int before = device_index;
    if (message->nlmsg_len >= NLMSG_LENGTH(sizeof(ndmsg))) {
      const auto* neighbour = static_cast<const ndmsg*>(NLMSG_DATA(message));
      if (const auto entry = read_neighbour_message(message, neighbour->ndm_ifindex)) {
        require(message->nlmsg_type == RTM_NEWNEIGH && neighbour->ndm_family == AF_INET);
        require(entry->state == neighbour->ndm_state);
      }
      // Another device's entry is never this one's.
      require(!read_neighbour_message(message, neighbour->ndm_ifindex ^ 1).has_value());
      // An entry put back after an address change is another's lasting one, of this device.
      const HardwareAddress device_address = {0x02, 0, 0, 0, 0, 1};
      if (is_others_lasting_entry(message, neighbour->ndm_ifindex, device_address)) {
        require(message->nlmsg_type == RTM_NEWNEIGH &&
                (neighbour->ndm_family == AF_INET || neighbour->ndm_family == AF_INET6) &&
                (neighbour->ndm_state & (NUD_PERMANENT | NUD_NOARP)) != 0 &&
                (neighbour->ndm_flags & NTF_PROXY) == 0);
      }
      require(!is_others_lasting_entry(message, neighbour->ndm_ifindex ^ 1, device_address));
    }
    if (message->nlmsg_len >= NLMSG_LENGTH(sizeof(ifaddrmsg))) {
      const auto* address = static_cast<const ifaddrmsg*>(NLMSG_DATA(message));
      if (read_address_message(message, static_cast<int>(address->ifa_index)).has_value()) {
        require(message->nlmsg_type == RTM_NEWADDR && address->ifa_family == AF_INET);
      }
    }
    const auto event = read_event_message(message, "radio0", device_index);
    if (event == TableEvent::kDeviceGone) {
      require(device_index == 0);
    }
    if (event == TableEvent::kEntriesChanged || event == TableEvent::kAddressesChanged) {
      require(before != 0 && device_index == before);  // only a known device's
    }
    if (!event.has_value() || *event != TableEvent::kDeviceChanged) {
      require(device_index == before || device_index == 0);
    }
  });
  return 0;
}

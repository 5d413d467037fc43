#pragma once

#include <linux/netlink.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "batch/table/neighbour_table.h"

// The reading of the kernel's messages, apart from the sockets they come on, so that every
// byte the kernel or another process can put before the program meets these functions alone
// (and the fuzzer feeds them). Each takes a message whose nlmsg_len the caller has checked
// against the bytes it has (NLMSG_OK), and reads nothing beyond it.

// An RTM_NEWNEIGH of a dump: the IPv4 entry of the device numbered `device_index`, or nothing
// for a message of another kind, family or device, or one without a destination of 4 bytes.
std::optional<NeighbourEntry> read_neighbour_message(const nlmsghdr* message, int device_index);

// An RTM_NEWNEIGH of a dump (IPv4 or IPv6): whether it is an entry of the device numbered
// `device_index`, whose hardware address is `device_address`, that is not ours and that a change
// of the device's address would take with it for good: PERMANENT, or NOARP but for the
// entries the kernel makes again by itself (a group address's, and on a link without ARP the
// device's own).
bool is_others_lasting_entry(const nlmsghdr* message, int device_index,
                             const HardwareAddress& device_address);

// An RTM_NEWADDR of a dump: an IPv4 address of the device numbered `device_index`.
std::optional<std::uint32_t> read_address_message(const nlmsghdr* message, int device_index);

// A message of the link, address and neighbour groups: what it says of the device named
// `device`, whose index it updates when a link message gives it (0 when the device goes).
std::optional<TableEvent> read_event_message(const nlmsghdr* message, const char* device,
                                             int& device_index);

// Why a device of these link flags, whose hardware address is `address_length` bytes long (0
// where it has none), cannot hold neighbour entries of six-byte addresses; nullptr when it can.
const char* unusable_reason(unsigned flags, std::size_t address_length);

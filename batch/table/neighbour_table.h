#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/table/table_plan.h"
#include "cli/owned.h"

// The IPv4 neighbour table of one network device, as Linux keeps it, reached over netlink
// with libnl-route-3. Builds without it (Windows, or Linux without the library) have every
// call fail with kNeighbourTableMissing's reason.

// Why this build cannot reach a neighbour table, or nullptr when it can.
extern const char* const kNeighbourTableMissing;

// What went wrong with the table, and the words for it; kind kNone when nothing did.
struct TableError {
  enum class Kind {
    kNone,
    kNoDevice,      // no device of that name, or it went away
    kUnusable,      // a device that cannot hold these entries: `text` says why ("no ARP")
    kNoPermission,  // the kernel refuses changes for want of privilege
    kOther,         // the system's reason
  };
  Kind kind = Kind::kNone;
  std::string text;

  explicit operator bool() const { return kind != Kind::kNone; }
};

struct NeighbourTable;
void close_neighbour_table(NeighbourTable* table);
using OpenedTable = Owned<NeighbourTable, close_neighbour_table>;

// Opens the table of `device` into `table`; an error ("no such network device", "no ARP", or
// the system's reason) leaves it null.
TableError open_neighbour_table(const char* device, OpenedTable& table);

// Reads the device's IPv4 entries, each with whether it carries our mark. A dump that the
// kernel marks as interrupted (the table changed while it was read) is read again, a few
// times at most.
TableError read_neighbour_table(NeighbourTable* table, std::vector<NeighbourEntry>& entries);

// Makes one change: an added or replaced entry is PERMANENT and carries our mark. Removing an
// entry that is gone already is no error: gone is what was asked.
TableError change_neighbour_entry(NeighbourTable* table, const TableChange& change);

int neighbour_table_device_index(const NeighbourTable* table);

// The device's own hardware address, as it stood when the table was opened.
HardwareAddress neighbour_table_device_address(const NeighbourTable* table);

// The device's own IPv4 addresses.
TableError read_device_ipv4_addresses(NeighbourTable* table, std::vector<std::uint32_t>& addresses);

// Gives the device the hardware address `address`. A driver that takes no new address while
// the link is up has its link taken down for it and brought up again.
TableError set_device_address(NeighbourTable* table, const HardwareAddress& address);

// The entries of others that a change of the device's address flushes for good (the kernel
// empties a device's IPv4 and IPv6 tables when its address changes, or its link goes down):
// every PERMANENT or NOARP entry not ours, each as the kernel holds it (state, flags such as
// router or extern_learn, protocol), so that it is put back exactly. Dynamic entries are the
// kernel's to learn again.
struct OthersEntry {
  std::string message;  // the kernel's RTM_NEWNEIGH, whole
  std::string address;  // its IP address as text, for messages
};
TableError read_others_entries(NeighbourTable* table, std::vector<OthersEntry>& others);

// Puts one back as it was, over whatever the kernel made for its address meanwhile.
TableError put_back_entry(NeighbourTable* table, const OthersEntry& entry);

// What rtnetlink says of links, addresses and neighbours as it happens, for a watch on one
// device: a socket on their groups, to wait on with poll.
struct TableEvents;
void close_table_events(TableEvents* events);
using OpenedEvents = Owned<TableEvents, close_table_events>;

TableError open_table_events(OpenedEvents& events);
int table_events_descriptor(const TableEvents* events);

// What an event says, for a watch on one device.
enum class TableEvent : unsigned {
  kDeviceGone,        // the device was deleted (or renamed away)
  kDeviceChanged,     // it appeared, perhaps with another index, or changed: up, down, address
  kEntriesChanged,    // an IPv4 entry of its table came, went or changed
  kAddressesChanged,  // an IPv4 address of the device came or went
  kOverflow,          // events were lost: everything is to be read again
  // Not an event, kept last: how many kinds there are. A kind added before it without its case
  // in the watch's switch does not build.
  kKinds,
};
constexpr unsigned kTableEventKinds = static_cast<unsigned>(TableEvent::kKinds);
static_assert(kTableEventKinds <= 32, "EventsSeen keeps a bit a kind");

// The kinds of event that came, one bit each.
struct EventsSeen {
  unsigned bits = 0;
  void add(TableEvent event) { bits |= 1u << static_cast<unsigned>(event); }
  bool has(TableEvent event) const { return (bits & 1u << static_cast<unsigned>(event)) != 0; }
};

// Reads every event waiting, without waiting for more, for the device named `device`, whose
// index (0 while there is none) events keep up to date in `device_index`.
TableError read_table_events(TableEvents* events, const char* device, int& device_index,
                             EventsSeen& seen);

// Stops or starts the neighbour events, so that a watch is not sent its own changes back:
// sending each of thousands of them to its socket is a fifth of what the changes cost.
// Whatever happens meanwhile is not told: the table is to be read once they are on again.
void hear_neighbour_events(TableEvents* events, bool on);

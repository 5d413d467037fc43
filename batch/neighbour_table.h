#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/table_plan.h"

// The IPv4 neighbour table of one network device, as Linux keeps it, reached over netlink
// with libnl-route-3. Builds without it (Windows, or Linux without the library) have every
// call fail with kNeighbourTableMissing's reason.

// Why this build cannot reach a neighbour table, or nullptr when it can.
extern const char* const kNeighbourTableMissing;

struct NeighbourTable;

enum class TableFault { kNone, kNoDevice, kOther };

// Opens the table of `device`; nullptr with the reason in `error` ("no such network device",
// "not a device with six-byte hardware addresses", or the system's) and its kind in `fault`.
NeighbourTable* open_neighbour_table(const char* device, std::string& error, TableFault& fault);

// Reads the device's IPv4 entries, each with whether it carries our mark. A dump that the
// kernel marks as interrupted (the table changed while it was read) is read again, a few
// times at most. False with the reason in `error`.
bool read_neighbour_table(NeighbourTable* table, std::vector<NeighbourEntry>& entries,
                          std::string& error, TableFault& fault);

// Makes one change: an added or replaced entry is PERMANENT and carries our mark. Returns an
// empty text, or the kernel's reason with its kind.
struct ChangeFailure {
  std::string reason;
  bool no_permission = false;
  bool no_device = false;  // the device went away
};
ChangeFailure change_neighbour_entry(NeighbourTable* table, const TableChange& change);

int neighbour_table_device_index(const NeighbourTable* table);

// The device's own hardware address, as it stood when the table was opened.
HardwareAddress neighbour_table_device_address(const NeighbourTable* table);

// The device's own IPv4 addresses; false with the reason in `error`.
bool read_device_ipv4_addresses(NeighbourTable* table, std::vector<std::uint32_t>& addresses,
                                std::string& error);

// Gives the device the hardware address `address`. A driver that takes no new address while
// the link is up has its link taken down for it and brought up again.
ChangeFailure set_device_address(NeighbourTable* table, const HardwareAddress& address);

void close_neighbour_table(NeighbourTable* table);

// What rtnetlink says of links and neighbours as it happens, for a watch on one device: a
// socket on its link and neighbour groups, to wait on with poll.
struct TableEvents;

TableEvents* open_table_events(std::string& error);
int table_events_descriptor(const TableEvents* events);

// What the events waiting say of the device `device` (by name) and its entries (by its index,
// 0 while it has none).
struct EventsSeen {
  int device_index = 0;       // the device's index as a link event gave it, 0 for none
  bool device_ready = false;  // it appeared, or came up
  bool device_gone = false;
  bool entries_changed = false;
  bool addresses_changed = false;  // an IPv4 address of the device came or went
  bool overflow = false;           // events were lost: the whole table is to be read again
};
// Reads every event waiting, without waiting for more; false with the reason in `error`.
bool read_table_events(TableEvents* events, const char* device, int device_index, EventsSeen& seen,
                       std::string& error);

// Stops or starts the neighbour events, so that a watch is not sent its own changes back:
// sending each of thousands of them to its socket is a fifth of what the changes cost.
// Whatever happens meanwhile is not told: the table is to be read once they are on again.
void hear_neighbour_events(TableEvents* events, bool on);

void close_table_events(TableEvents* events);

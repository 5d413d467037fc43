/*
 * Answers for the neighbour table where there is no netlink library to reach it. Every operation
 * that returns a TableError gives the same kOther error, whose text is chosen at compile time, and
 * the others give values that stand for nothing. kNeighbourTableMissing is a message here and null
 * in the netlink implementation, so a caller can tell by it which of the two it is linked with.
 */
#include "batch/table/neighbour_table.h"

#ifdef _WIN32
const char* const kNeighbourTableMissing =
    "--apply, --watch and --export reach Linux's neighbour table; on Windows, write the "
    "commands with --format=netsh or --format=powershell";
#else
const char* const kNeighbourTableMissing =
    "--apply, --watch and --export are not in this build, which was made without "
    "libnl-route-3; write the commands with --format=ip";
#endif

namespace {

TableError missing() { return {TableError::Kind::kOther, kNeighbourTableMissing}; }

}  // namespace

// The handle is emptied first, so that a caller who passes one in use does not keep it beside the
// error.
TableError open_neighbour_table(const char*, OpenedTable& table) {
  table.reset();
  return missing();
}

TableError read_neighbour_table(NeighbourTable*, std::vector<NeighbourEntry>&) { return missing(); }

TableError change_neighbour_entry(NeighbourTable*, const TableChange&) { return missing(); }

// Index 0 stands for no device, as it does in read_event_message.
int neighbour_table_device_index(const NeighbourTable*) { return 0; }

HardwareAddress neighbour_table_device_address(const NeighbourTable*) { return {}; }

TableError read_device_ipv4_addresses(NeighbourTable*, std::vector<std::uint32_t>&) {
  return missing();
}

TableError set_device_address(NeighbourTable*, const HardwareAddress&) { return missing(); }

TableError read_others_entries(NeighbourTable*, std::vector<OthersEntry>&) { return missing(); }

TableError put_back_entry(NeighbourTable*, const OthersEntry&) { return missing(); }

void close_neighbour_table(NeighbourTable*) {}

TableError open_table_events(OpenedEvents& events) {
  events.reset();
  return missing();
}

// No descriptor is ever -1, so this cannot be mistaken for an open one.
int table_events_descriptor(const TableEvents*) { return -1; }

TableError read_table_events(TableEvents*, const char*, int&, EventsSeen&) { return missing(); }

void hear_neighbour_events(TableEvents*, bool) {}

void close_table_events(TableEvents*) {}

/*
 * Answers for builds that cannot reach Linux's neighbour table. Nothing is opened here: both open
 * functions return nullptr, so the close functions have nothing to free, and the calls that can
 * report a failure give the text of kNeighbourTableMissing, which is set in both branches below.
 */
#include "batch/neighbour_table.h"

#ifdef _WIN32
const char* const kNeighbourTableMissing =
    "--apply, --watch and --export reach Linux's neighbour table; on Windows, write the "
    "commands with --format=netsh or --format=powershell";
#else
const char* const kNeighbourTableMissing =
    "--apply, --watch and --export are not in this build, which was made without "
    "libnl-route-3; write the commands with --format=ip";
#endif

NeighbourTable* open_neighbour_table(const char*, std::string& error, TableFault& fault) {
  error = kNeighbourTableMissing;
  // kOther and not kNoDevice, because the device's name was never looked up.
  fault = TableFault::kOther;
  return nullptr;
}

bool read_neighbour_table(NeighbourTable*, std::vector<NeighbourEntry>&, std::string& error,
                          TableFault& fault) {
  error = kNeighbourTableMissing;
  fault = TableFault::kOther;
  return false;
}

ChangeFailure change_neighbour_entry(NeighbourTable*, const TableChange&) {
  // Only the reason is filled in: no_permission and no_device keep their false defaults, so the
  // failure is not taken for a missing right or a lost device.
  ChangeFailure failure;
  failure.reason = kNeighbourTableMissing;
  return failure;
}

int neighbour_table_device_index(const NeighbourTable*) { return 0; }

HardwareAddress neighbour_table_device_address(const NeighbourTable*) { return {}; }

bool read_device_ipv4_addresses(NeighbourTable*, std::vector<std::uint32_t>&, std::string& error) {
  error = kNeighbourTableMissing;
  return false;
}

ChangeFailure set_device_address(NeighbourTable*, const HardwareAddress&) {
  ChangeFailure failure;
  failure.reason = kNeighbourTableMissing;
  return failure;
}

void close_neighbour_table(NeighbourTable*) {}

TableEvents* open_table_events(std::string& error) {
  error = kNeighbourTableMissing;
  return nullptr;
}

// poll passes over a negative descriptor.
int table_events_descriptor(const TableEvents*) { return -1; }

bool read_table_events(TableEvents*, const char*, int, EventsSeen&, std::string& error) {
  error = kNeighbourTableMissing;
  return false;
}

void hear_neighbour_events(TableEvents*, bool) {}

void close_table_events(TableEvents*) {}

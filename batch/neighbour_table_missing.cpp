#include "batch/neighbour_table.h"

#ifdef _WIN32
const char* const kNeighbourTableMissing =
    "--apply changes Linux's neighbour table; on Windows, write the commands with "
    "--format=netsh or --format=powershell";
#else
const char* const kNeighbourTableMissing =
    "--apply is not in this build, which was made without libnl-route-3; write the commands "
    "with --format=ip";
#endif

NeighbourTable* open_neighbour_table(const char*, std::string& error) {
  error = kNeighbourTableMissing;
  return nullptr;
}

bool read_neighbour_table(NeighbourTable*, std::vector<NeighbourEntry>&, std::string& error) {
  error = kNeighbourTableMissing;
  return false;
}

std::string change_neighbour_entry(NeighbourTable*, const TableChange&, bool& no_permission) {
  no_permission = false;
  return kNeighbourTableMissing;
}

void close_neighbour_table(NeighbourTable*) {}

#pragma once

#include <string>
#include <vector>

#include "batch/table_plan.h"

// The IPv4 neighbour table of one network device, as Linux keeps it, reached over netlink
// with libnl-route-3. Builds without it (Windows, or Linux without the library) have every
// call fail with kNeighbourTableMissing's reason.

// Why this build cannot reach a neighbour table, or nullptr when it can.
extern const char* const kNeighbourTableMissing;

struct NeighbourTable;

// Opens the table of `device`; nullptr with the reason in `error` ("no such network device",
// "not a device with six-byte hardware addresses", or the system's).
NeighbourTable* open_neighbour_table(const char* device, std::string& error);

// Reads the device's IPv4 entries; false with the reason in `error`.
bool read_neighbour_table(NeighbourTable* table, std::vector<NeighbourEntry>& entries,
                          std::string& error);

// Makes one change: an added or replaced entry is PERMANENT. Returns an empty text, or the
// kernel's reason; `no_permission` tells a refusal for want of privilege apart.
std::string change_neighbour_entry(NeighbourTable* table, const TableChange& change,
                                   bool& no_permission);

void close_neighbour_table(NeighbourTable* table);

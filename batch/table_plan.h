#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/station_list.h"
#include "encoding/hardware_address.h"

// What makes a device's IPv4 neighbour table match a list, worked out before anything is
// changed, so that a dry run shows exactly what a real one does.

// An IPv4 entry of the device's table as the kernel holds it.
struct NeighbourEntry {
  std::uint32_t ip_address;  // the first number in the high byte
  HardwareAddress hardware_address;
  bool has_hardware_address;  // not while INCOMPLETE or FAILED
  std::uint16_t state;        // NUD_PERMANENT, NUD_STALE, ... (linux/neighbour.h)
};

enum class ChangeKind { kAdd, kReplace, kRemove };

struct TableChange {
  ChangeKind kind;
  std::uint32_t ip_address;
  HardwareAddress hardware_address;  // the one it gets, or for kRemove the one it had
  const NeighbourEntry* was;         // for kReplace and kRemove: the entry as it stood
};

struct TablePlan {
  std::vector<TableChange> changes;  // in the list's order, then the pruned in the table's
  std::size_t unchanged = 0;         // entries that already stand as the list has them
  std::size_t not_there = 0;         // with delete: listed entries the table does not hold
};

enum class TableMode { kApply, kDelete };

// Applying: each station's entry is added, or replaced unless it is PERMANENT with the
// station's address already. Deleting: each listed entry there is removed. Pruning, with
// either: the PERMANENT entries that the list does not name and whose address is a station's
// (by the lookup's rule) are removed too; no other entry is touched. `table` must outlive the
// plan.
TablePlan plan_table_changes(const StationList& list, const std::vector<NeighbourEntry>& table,
                             TableMode mode, bool prune);

constexpr std::uint16_t kPermanentState = 0x80;  // NUD_PERMANENT

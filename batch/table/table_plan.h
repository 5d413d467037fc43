#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoding/hardware_address.h"
#include "list/station_list.h"

// What makes a device's IPv4 neighbour table match a list, worked out before anything is
// changed, so that a dry run shows exactly what a real one does.

// The neighbour protocol number (NDA_PROTOCOL, "proto" in ip neigh) that marks the entries
// --apply makes: one that neither the kernel's RTPROT_* list nor iproute2's rt_protos uses,
// named "callsign-arp" by the rt_protos.d file installed beside the programs.
constexpr std::uint8_t kOurNeighbourProtocol = 44;

// An IPv4 entry of the device's table as the kernel holds it.
struct NeighbourEntry {
  std::uint32_t ip_address;  // the first number in the high byte
  HardwareAddress hardware_address;
  bool has_hardware_address;  // not while INCOMPLETE or FAILED
  std::uint16_t state;        // NUD_PERMANENT, NUD_STALE, ... (linux/neighbour.h)
  bool ours = false;          // it carries kOurNeighbourProtocol
};

enum class ChangeKind { kAdd, kReplace, kRemove };

struct TableChange {
  ChangeKind kind;
  std::uint32_t ip_address;
  HardwareAddress hardware_address;  // the one it gets, or for kRemove the one it had
  NeighbourEntry was;                // for kReplace and kRemove: the entry as it stood
};

struct TablePlan {
  std::vector<TableChange> changes;  // in the list's order, then the pruned by IP address
  std::size_t unchanged = 0;         // entries that already stand as the list has them
  std::size_t not_there = 0;         // with delete: listed entries the table does not hold
};

enum class TableMode { kApply, kDelete };

// Applying: each station's entry is added, or replaced unless it is PERMANENT with the
// station's address already, marked or not. Deleting: each
// listed entry there is removed. Pruning, with either: the entries that the list does not
// name are removed when they carry our mark, whatever their address, or when they are
// PERMANENT and their address is a station's by the lookup's rule; no other entry is touched.
// The list's entries numbered in `passed` (ascending: the device's own station's lines) are
// neither applied nor deleted, and not pruned either; applying, an entry of ours at one of
// their addresses is removed, as no entry belongs there.
TablePlan plan_table_changes(const StationList& list, const std::vector<NeighbourEntry>& table,
                             TableMode mode, bool prune,
                             const std::vector<std::size_t>& passed = {});

constexpr std::uint16_t kPermanentState = 0x80;  // NUD_PERMANENT

#include "batch/table/table_plan.h"

#include <algorithm>
#include <cstddef>

#include "encoding/station_rule.h"

namespace {

// The table's entries by IP address, for the look-up of each station.
AddressIndex index_of(const std::vector<NeighbourEntry>& table) {
  AddressIndex index;
  for (std::size_t i = 0; i < table.size(); ++i) {
    find_or_add(index, table[i].ip_address, static_cast<std::uint32_t>(i),
                [&table](std::uint32_t entry) { return table[entry].ip_address; });
  }
  return index;
}

// The decoded station is dropped; only whether the address decodes matters.
bool is_station_address(const HardwareAddress& address) {
  Station station;
  return decode_named_station(address, false, station);
}

// An entry that --prune may remove when the list does not name it: ours, whatever its
// address; or one made by hand for a station, PERMANENT.
bool is_prunable(const NeighbourEntry& entry) {
  if (entry.ours) {
    return true;
  }
  return entry.state == kPermanentState && entry.has_hardware_address &&
         is_station_address(entry.hardware_address);
}

}  // namespace

TablePlan plan_table_changes(const StationList& list, const std::vector<NeighbourEntry>& table,
                             TableMode mode, bool prune, const std::vector<std::size_t>& passed) {
  TablePlan plan;
  const AddressIndex index = index_of(table);
  const auto table_address = [&table](std::uint32_t entry) { return table[entry].ip_address; };
  auto next_passed = passed.begin();
  for (std::size_t number = 0; number < list.entries.size(); ++number) {
    const StationEntry& station = list.entries[number];
    const long found = find_address(index, station.ip_address, table_address);
    const NeighbourEntry* const entry =
        found < 0 ? nullptr : &table[static_cast<std::size_t>(found)];
    if (next_passed != passed.end() && *next_passed == number) {
      ++next_passed;
      // The device's own line: an entry of ours for it contradicts the list.
      if (mode == TableMode::kApply && entry != nullptr && entry->ours) {
        plan.changes.push_back(
            {ChangeKind::kRemove, entry->ip_address, entry->hardware_address, *entry});
      }
      continue;
    }
    if (mode == TableMode::kDelete) {
      if (entry == nullptr) {
        ++plan.not_there;
      } else {
        plan.changes.push_back(
            {ChangeKind::kRemove, station.ip_address, entry->hardware_address, *entry});
      }
    } else if (entry == nullptr) {
      plan.changes.push_back({ChangeKind::kAdd, station.ip_address, station.hardware_address, {}});
    } else if (entry->state == kPermanentState && entry->has_hardware_address &&
               entry->hardware_address == station.hardware_address) {
      ++plan.unchanged;
    } else {
      plan.changes.push_back(
          {ChangeKind::kReplace, station.ip_address, station.hardware_address, *entry});
    }
  }
  if (!prune) {
    return plan;
  }
  const auto listed_address = [&list](std::uint32_t entry) {
    return list.entries[entry].ip_address;
  };
  const std::size_t listed_changes = plan.changes.size();
  for (const NeighbourEntry& entry : table) {
    if (is_prunable(entry) && find_address(list.given, entry.ip_address, listed_address) < 0) {
      plan.changes.push_back(
          {ChangeKind::kRemove, entry.ip_address, entry.hardware_address, entry});
    }
  }
  // In the order of their addresses: the kernel's own order is its hash table's.
  std::sort(plan.changes.begin() + static_cast<std::ptrdiff_t>(listed_changes), plan.changes.end(),
            [](const TableChange& a, const TableChange& b) { return a.ip_address < b.ip_address; });
  return plan;
}

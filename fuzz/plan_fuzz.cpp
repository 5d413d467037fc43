// What --apply decides, on arbitrary lists and tables: the input is a list's length (two
// bytes), the list's text, then a dump of the table as the kernel's RTM_NEWNEIGH messages, read
// by the same functions the program uses; its first byte chooses delete and prune. The plan,
// applied to the table as the kernel applies changes, must leave each listed station's entry
// PERMANENT with its address (deleting: gone), the device's own lines untouched, and, with
// prune, no entry the lists do not name that prune may remove; and no entry it does not name
// is touched otherwise.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "batch/table/netlink_messages.h"
#include "batch/table/table_plan.h"
#include "encoding/station_rule.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/netlink_messages.h"
#include "list/station_list.h"

namespace {

constexpr int kDevice = 3;

bool prunable(const NeighbourEntry& entry) {
  Station station;
  return entry.ours || (entry.state == kPermanentState && entry.has_hardware_address &&
                        decode_named_station(entry.hardware_address, false, station));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  const bool deleting = (data[0] & 1) != 0;
  const bool prune = (data[0] & 2) != 0;
  const std::size_t list_size =
      std::min<std::size_t>(data[1] | std::size_t{data[2]} << 8, size - 3);
  StationList list;
  ListReader reader = start_list_input(list, "-");
  read_list_piece(list, reader,
                  std::string_view(reinterpret_cast<const char*>(data + 3), list_size));
  finish_list_input(list, reader);

  // The table as the kernel holds it: one entry an address, the first message's.
  std::vector<NeighbourEntry> table;
  std::map<std::uint32_t, NeighbourEntry> by_address;
  FuzzMessages(data + 3 + list_size, size - 3 - list_size).each([&](const nlmsghdr* message) {
    if (const auto entry = read_neighbour_message(message, kDevice)) {
      if (by_address.emplace(entry->ip_address, *entry).second) {
        table.push_back(*entry);
      }
    }
  });
  // The device's own line, when the list has a second one, is passed over (an entry of ours
  // there removed).
  std::vector<std::size_t> passed;
  if (list.entries.size() > 1) {
    passed.push_back(1);
  }
  const TableMode mode = deleting ? TableMode::kDelete : TableMode::kApply;
  const TablePlan plan = plan_table_changes(list, table, mode, prune, passed);

  std::map<std::uint32_t, NeighbourEntry> after = by_address;
  for (const TableChange& change : plan.changes) {
    if (change.kind == ChangeKind::kRemove) {
      require(after.erase(change.ip_address) == 1);
    } else {
      require(change.kind == ChangeKind::kAdd ? after.count(change.ip_address) == 0
                                              : after.count(change.ip_address) == 1);
      after[change.ip_address] = {change.ip_address, change.hardware_address, true, kPermanentState,
                                  true};
    }
  }
  std::map<std::uint32_t, bool> listed;  // by address: whether the line is passed over
  for (std::size_t number = 0; number < list.entries.size(); ++number) {
    const StationEntry& station = list.entries[number];
    const bool own = !passed.empty() && number == passed[0];
    listed[station.ip_address] = own;
    const auto found = after.find(station.ip_address);
    const auto was = by_address.find(station.ip_address);
    if (own) {
      // Applying, an entry of ours there is removed, as the device's own line has none;
      // anything else is untouched: as it was, or as absent as it was.
      const bool ours_removed = !deleting && was != by_address.end() && was->second.ours;
      require((found == after.end()) == (was == by_address.end() || ours_removed));
    } else if (deleting) {
      require(found == after.end());
    } else {
      require(found != after.end() && found->second.state == kPermanentState &&
              found->second.has_hardware_address &&
              found->second.hardware_address == station.hardware_address);
    }
  }
  for (const auto& [address, entry] : by_address) {
    if (listed.count(address) != 0) {
      continue;
    }
    const auto found = after.find(address);
    if (prune && prunable(entry)) {
      require(found == after.end());
    } else {
      // Not named and not prunable: never touched.
      require(found != after.end() && found->second.hardware_address == entry.hardware_address &&
              found->second.state == entry.state && found->second.ours == entry.ours);
    }
  }
  return 0;
}

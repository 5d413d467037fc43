// What --apply decides to change, in process: each case a list, a table as the kernel holds
// it, and the changes the plan must make of them, in their order, with what they found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/table/table_plan.h"
#include "encoding/address_text.h"
#include "list/station_list.h"
#include "tests/support/station_lists.h"

namespace {

std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return a << 24 | b << 16 | c << 8 | d;
}

HardwareAddress hw(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e,
                   std::uint8_t f) {
  return {a, b, c, d, e, f};
}

constexpr std::uint16_t kStale = 0x04;

// N0CALL-7 on port 2, and the addresses of the stations below.
const HardwareAddress kN0call7 = hw(0x9c, 0x60, 0x37, 0x2e, 0x5a, 0x58);
const HardwareAddress kG4xyz3 = hw(0x8e, 0x68, 0x88, 0x8d, 0x90, 0x00);
const HardwareAddress kBbs = hw(0x84, 0x84, 0x74, 0x00, 0x00, 0x00);     // BBS port 1
const HardwareAddress kAbcdef = hw(0x82, 0x84, 0x34, 0x38, 0x3c, 0x40);  // no amateur shape
const HardwareAddress kEthernet = hw(0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
const HardwareAddress kK1abc = hw(0x96, 0x62, 0x2c, 0x30, 0x34, 0x00);  // K1ABC port 1

// A change as a line: "add 44.0.0.2 9c:..." and, for those that found an entry, what it was.
std::string described(const TableChange& change) {
  const char* kinds[] = {"add", "replace", "remove"};
  std::string text = kinds[static_cast<int>(change.kind)];
  text += ' ' + std::to_string(change.ip_address & 0xFF) + ' ' +
          format_hardware_address(change.hardware_address).data();
  if (change.kind != ChangeKind::kAdd) {
    text += " was " + std::string(format_hardware_address(change.was.hardware_address).data()) +
            " state " + std::to_string(change.was.state) + (change.was.ours ? " ours" : "");
  }
  return text;
}

constexpr const char* kList = "N0CALL-7 2 44.0.0.2\nG4XYZ 3 44.0.0.3\n";

TEST(TablePlan, ChangesWhatDiffersAndNothingElse) {
  const struct {
    const char* name;
    std::vector<NeighbourEntry> table;
    TableMode mode;
    bool prune;
    std::vector<std::string> changes;
    std::size_t unchanged;
    std::size_t not_there;
    std::string list = kList;
  } cases[] = {
      {"an empty table",
       {},
       TableMode::kApply,
       false,
       {"add 2 9c:60:37:2e:5a:58", "add 3 8e:68:88:8d:90:00"},
       0,
       0},
      {"a PERMANENT entry with the address, marked or not",
       {{ip(44, 0, 0, 2), kN0call7, true, kPermanentState, false},
        {ip(44, 0, 0, 3), kG4xyz3, true, kPermanentState, true}},
       TableMode::kApply,
       false,
       {},
       2,
       0},
      {"a STALE entry with the address is made PERMANENT",
       {{ip(44, 0, 0, 2), kN0call7, true, kStale, false},
        {ip(44, 0, 0, 3), kG4xyz3, true, kPermanentState, false}},
       TableMode::kApply,
       false,
       {"replace 2 9c:60:37:2e:5a:58 was 9c:60:37:2e:5a:58 state 4"},
       1,
       0},
      {"a PERMANENT entry with another address",
       {{ip(44, 0, 0, 3), kN0call7, true, kPermanentState, true}},
       TableMode::kApply,
       false,
       {"add 2 9c:60:37:2e:5a:58",
        "replace 3 8e:68:88:8d:90:00 was 9c:60:37:2e:5a:58 state 128 ours"},
       0,
       0},
      {"an entry without an address (INCOMPLETE)",
       {{ip(44, 0, 0, 2), {}, false, 0x01, false}},
       TableMode::kApply,
       false,
       {"replace 2 9c:60:37:2e:5a:58 was 00:00:00:00:00:00 state 1", "add 3 8e:68:88:8d:90:00"},
       0,
       0},
      {"delete: there and not there",
       {{ip(44, 0, 0, 3), kG4xyz3, true, kPermanentState, true},
        {ip(44, 0, 0, 9), kK1abc, true, kPermanentState, true}},
       TableMode::kDelete,
       false,
       {"remove 3 8e:68:88:8d:90:00 was 8e:68:88:8d:90:00 state 128 ours"},
       0,
       1},
      {"prune: unlisted entries by their mark and shape, in the order of their addresses",
       {{ip(44, 0, 0, 9), kK1abc, true, kPermanentState, false},     // a station by hand
        {ip(44, 0, 0, 8), kBbs, true, kPermanentState, true},        // ours, tactical
        {ip(44, 0, 0, 7), kBbs, true, kPermanentState, false},       // tactical by hand
        {ip(44, 0, 0, 6), kAbcdef, true, kPermanentState, false},    // no amateur shape
        {ip(44, 0, 0, 5), kEthernet, true, kPermanentState, false},  // an Ethernet card
        {ip(44, 0, 0, 4), kK1abc, true, kStale, false},              // not PERMANENT
        {ip(44, 0, 0, 2), kN0call7, true, kPermanentState, true},
        {ip(44, 0, 0, 3), kG4xyz3, true, kPermanentState, true}},
       TableMode::kApply,
       true,
       {"remove 8 84:84:74:00:00:00 was 84:84:74:00:00:00 state 128 ours",
        "remove 9 96:62:2c:30:34:00 was 96:62:2c:30:34:00 state 128"},
       2,
       0},
      // What is removed is said as the entry was, not as the list would have it.
      {"delete: an entry with another address",
       {{ip(44, 0, 0, 3), kEthernet, true, kPermanentState, false}},
       TableMode::kDelete,
       false,
       {"remove 3 00:11:22:33:44:55 was 00:11:22:33:44:55 state 128"},
       0,
       1},
      // The list's changes keep the list's order; the unlisted follow in the order of their
      // addresses.
      {"prune: the list's changes in the list's order",
       {{ip(44, 0, 0, 9), kK1abc, true, kPermanentState, true},
        {ip(44, 0, 0, 8), kBbs, true, kPermanentState, true}},
       TableMode::kApply,
       true,
       {"add 3 8e:68:88:8d:90:00", "add 2 9c:60:37:2e:5a:58",
        "remove 8 84:84:74:00:00:00 was 84:84:74:00:00:00 state 128 ours",
        "remove 9 96:62:2c:30:34:00 was 96:62:2c:30:34:00 state 128 ours"},
       0,
       0,
       "G4XYZ 3 44.0.0.3\nN0CALL-7 2 44.0.0.2\n"},
      {"delete with prune",
       {{ip(44, 0, 0, 2), kN0call7, true, kPermanentState, true},
        {ip(44, 0, 0, 8), kBbs, true, kPermanentState, true},
        {ip(44, 0, 0, 5), kEthernet, true, kPermanentState, false}},
       TableMode::kDelete,
       true,
       {"remove 2 9c:60:37:2e:5a:58 was 9c:60:37:2e:5a:58 state 128 ours",
        "remove 8 84:84:74:00:00:00 was 84:84:74:00:00:00 state 128 ours"},
       0,
       1},
      {"no prune leaves the unlisted alone",
       {{ip(44, 0, 0, 8), kBbs, true, kPermanentState, true},
        {ip(44, 0, 0, 9), kK1abc, true, kPermanentState, false}},
       TableMode::kApply,
       false,
       {"add 2 9c:60:37:2e:5a:58", "add 3 8e:68:88:8d:90:00"},
       0,
       0},
  };
  for (const auto& c : cases) {
    const StationList stations = list_of(c.list);
    // The plan keeps what it found by value: the table may go before the plan does.
    TablePlan plan;
    {
      const std::vector<NeighbourEntry> table = c.table;
      plan = plan_table_changes(stations, table, c.mode, c.prune);
    }
    std::vector<std::string> changes;
    for (const TableChange& change : plan.changes) {
      changes.push_back(described(change));
    }
    EXPECT_EQ(changes, c.changes) << c.name;
    EXPECT_EQ(plan.unchanged, c.unchanged) << c.name;
    EXPECT_EQ(plan.not_there, c.not_there) << c.name;
  }
}

}  // namespace

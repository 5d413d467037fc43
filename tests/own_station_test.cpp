// Which station of a list a device is, in process: each case a list, the device's IPv4
// addresses and --station, and the outcome with its address, the lines passed over and the
// fault said; then the plan that passes over the device's own lines.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/table/own_station.h"
#include "batch/table/table_plan.h"
#include "encoding/address_text.h"
#include "list/station_list.h"
#include "tests/support/station_lists.h"

namespace {

std::uint32_t ip(unsigned d) { return 44u << 24 | 131u << 16 | 91u << 8 | d; }

const char kNet[] =
    "N0CALL-7 2 44.131.91.2\n"
    "G4XYZ    3 44.131.91.3\n"
    "QST      1 44.131.91.255\n"
    "N0CALL-7 2 44.131.91.4\n";

HardwareAddress station(const char* words) {
  HardwareAddress address{};
  EXPECT_EQ(read_station_words(words, address), nullptr) << words;
  return address;
}

TEST(OwnStation, IsTheLineOfADeviceAddressOrTheNamedStation) {
  using Outcome = OwnStation::Outcome;
  const struct {
    const char* name;
    std::vector<std::uint32_t> device_addresses;
    const char* named;  // --station, or nullptr
    Outcome outcome;
    const char* address;  // for kFound
    std::vector<std::size_t> own_lines;
    const char* fault;  // for the others
  } cases[] = {
      {"no address of the device listed",
       {ip(9), 0x0A000001},
       nullptr,
       Outcome::kUnlisted,
       "",
       {},
       "radio0: 44.131.91.9 and 10.0.0.1 are in no line of the list; its address stays "
       "02:00:00:00:00:01, and no station's frames reach it"},
      {"one address not listed",
       {ip(9)},
       nullptr,
       Outcome::kUnlisted,
       "",
       {},
       "radio0: 44.131.91.9 is in no line of the list; its address stays 02:00:00:00:00:01, "
       "and no station's frames reach it"},
      {"no address at all", {}, nullptr, Outcome::kNone, "", {}, ""},
      {"one line", {0x0A000001, ip(3)}, nullptr, Outcome::kFound, "8e:68:88:8d:90:00", {1}, ""},
      // Every line of the station is the device's, whichever of its addresses the device has.
      {"one line of a station of two",
       {ip(2)},
       nullptr,
       Outcome::kFound,
       "9c:60:37:2e:5a:58",
       {0, 3},
       ""},
      {"the broadcast beside a station",
       {ip(255), ip(3)},
       nullptr,
       Outcome::kFound,
       "8e:68:88:8d:90:00",
       {1, 2},
       "net.txt:3: QST is the broadcast, never radio0's own address; the line is passed over"},
      {"two lines of one station",
       {ip(4), ip(2)},
       nullptr,
       Outcome::kFound,
       "9c:60:37:2e:5a:58",
       {0, 3},
       ""},
      {"the same address twice",
       {ip(3), ip(3)},
       nullptr,
       Outcome::kFound,
       "8e:68:88:8d:90:00",
       {1},
       ""},
      {"two stations",
       {ip(3), ip(2)},
       nullptr,
       Outcome::kTwoStations,
       "",
       {0, 1},
       "net.txt:2: a second station with an address of radio0 (the first at net.txt:1); a "
       "device is one station"},
      {"the broadcast",
       {ip(255)},
       nullptr,
       Outcome::kGroupAddress,
       "",
       {2},
       "net.txt:3: QST is the broadcast, never radio0's own address"},
      {"named, no line", {}, "K1ABC 1", Outcome::kFound, "96:62:2c:30:34:00", {}, ""},
      {"named, with lines", {}, "N0CALL-7 2", Outcome::kFound, "9c:60:37:2e:5a:58", {0, 3}, ""},
      {"named the broadcast",
       {},
       "QST 1",
       Outcome::kGroupAddress,
       "",
       {},
       "QST is the broadcast, never radio0's own address"},
      // The named station comes first; the device's lines still get no entry.
      {"named over a line", {ip(3)}, "K1ABC 1", Outcome::kFound, "96:62:2c:30:34:00", {1}, ""},
      {"named over two stations",
       {ip(3), ip(2)},
       "K1ABC 1",
       Outcome::kFound,
       "96:62:2c:30:34:00",
       {0, 1},
       ""},
  };
  const StationList list = list_of(kNet);
  for (const auto& c : cases) {
    const std::optional<HardwareAddress> named =
        c.named == nullptr ? std::nullopt : std::optional<HardwareAddress>(station(c.named));
    const OwnStation own = find_own_station(list, c.device_addresses, named);
    EXPECT_EQ(own.outcome, c.outcome) << c.name;
    EXPECT_EQ(own.own_lines, c.own_lines) << c.name;
    const HardwareAddress current = {0x02, 0, 0, 0, 0, 0x01};
    if (c.outcome == Outcome::kFound) {
      EXPECT_STREQ(format_hardware_address(own.address).data(), c.address) << c.name;
    }
    if (c.outcome == Outcome::kTwoStations || c.outcome == Outcome::kGroupAddress) {
      EXPECT_EQ(own_station_fault(list, own, "radio0"), c.fault) << c.name;
    } else {
      EXPECT_EQ(own_station_note(list, own, "radio0", current), c.fault) << c.name;
    }
  }
}

// The device's own lines get no entry: applying, an entry of ours at one of them is removed,
// with --prune or without; one of another's is left alone, and deleting leaves both.
TEST(OwnStation, LinesArePassedOverByThePlan) {
  const StationList list = list_of(kNet);
  const std::vector<NeighbourEntry> table = {
      {ip(3), station("G4XYZ 3"), true, kPermanentState, true},
      {ip(2), station("G4XYZ 3"), true, kPermanentState, false},
      {ip(9), station("K1ABC 1"), true, kPermanentState, true},
  };
  for (const TableMode mode : {TableMode::kApply, TableMode::kDelete}) {
    const TablePlan plan = plan_table_changes(list, table, mode, true, {0, 1});
    std::string changes;
    for (const TableChange& change : plan.changes) {
      changes += std::to_string(static_cast<int>(change.kind)) + " " +
                 std::to_string(change.ip_address & 0xFF) + "\n";
    }
    // Applying: the own G4XYZ's entry of ours removed, QST and the second N0CALL-7 added,
    // K1ABC pruned; deleting: K1ABC pruned alone.
    EXPECT_EQ(changes, mode == TableMode::kApply ? "2 3\n0 255\n0 4\n2 9\n" : "2 9\n");
    EXPECT_EQ(plan.unchanged, 0u);
    EXPECT_EQ(plan.not_there, mode == TableMode::kApply ? 0u : 2u);
  }
}

}  // namespace

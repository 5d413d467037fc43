#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoding/hardware_address.h"
#include "list/station_list.h"

// Which station of a net's list a device is: the one whose line gives one of the device's own
// IPv4 addresses, or the one named outright (--station, or under a watch the station a device
// of the name was before it was made again, until it has an IPv4 address). The device then
// takes that station's hardware address, so that the frames the other stations send to it are
// taken in, and that station's lines get no neighbour entry.
struct OwnStation {
  enum class Outcome {
    kNone,          // the device has no IPv4 address, and no station was named
    kUnlisted,      // it has IPv4 addresses, but no line gives one of them
    kFound,         // `address` is the device's own
    kTwoStations,   // two lines give the device's addresses, with different stations
    kGroupAddress,  // the only station a line gives is a group one (QST, the broadcast)
  };
  Outcome outcome = Outcome::kNone;
  HardwareAddress address{};
  // The lines that are the device's own (entry numbers, ascending): those that give its
  // addresses, whatever the outcome, and with kFound every line of its station. They get no
  // neighbour entry.
  std::vector<std::size_t> own_lines;
  // The line at fault (kTwoStations: the second station's; kGroupAddress: the station's, or
  // none for a named one), and for kTwoStations the first station's.
  std::optional<std::size_t> fault_line;
  std::optional<std::size_t> first_line;
  // With kFound: a line of a group address among the device's, passed over.
  std::optional<std::size_t> group_line_passed;
  // With kUnlisted: the device's addresses, none of them listed.
  std::vector<std::uint32_t> unlisted;
};

// `device_addresses` are the device's IPv4 addresses; `named`, where given, the station named
// outright, which comes before any line.
OwnStation find_own_station(const StationList& list,
                            const std::vector<std::uint32_t>& device_addresses,
                            const std::optional<HardwareAddress>& named);

// A device's hardware address can never be a group address: the kernel refuses one.
constexpr bool is_group_address(const HardwareAddress& address) { return (address[0] & 1u) != 0; }

// What is wrong with an own station that is kTwoStations or kGroupAddress, for `device`:
// "net.txt:3: QST is the broadcast, never radio0's own address".
std::string own_station_fault(const StationList& list, const OwnStation& own, const char* device);

// What is worth saying of an own station that is no fault, or "" where nothing is: a group
// line passed over, or a device whose addresses no line gives and whose address, `current`,
// therefore stays:
// "radio0: 44.0.0.9 is in no line of the list; its address stays 12:34:56:78:9a:bc, and no
// station's frames reach it".
std::string own_station_note(const StationList& list, const OwnStation& own, const char* device,
                             const HardwareAddress& current);

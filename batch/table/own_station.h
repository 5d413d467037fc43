#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/list/station_list.h"
#include "encoding/hardware_address.h"

// Which station of a net's list a device is: the one whose line gives one of the device's own
// IPv4 addresses, or the one --station names outright. The device then takes that station's
// hardware address, so that the frames the other stations send to it are taken in, and that
// line gets no neighbour entry.
struct OwnStation {
  enum class Outcome {
    kNone,          // no line gives an address of the device, and no station was named
    kFound,         // `address` is the device's own
    kTwoStations,   // two lines give the device's addresses, with different stations
    kGroupAddress,  // the station's address is a group one (QST, the broadcast)
  };
  Outcome outcome = Outcome::kNone;
  HardwareAddress address{};
  // The list lines that give the device's addresses (entry numbers, ascending): they get no
  // neighbour entry, whatever the outcome.
  std::vector<std::size_t> own_lines;
  // The line at fault (kTwoStations: the second station's; kGroupAddress: the station's, or
  // none for a named one), and for kTwoStations the first station's.
  std::optional<std::size_t> fault_line;
  std::optional<std::size_t> first_line;
};

// `device_addresses` are the device's IPv4 addresses; `named`, where given, the station that
// --station names, which comes before any line.
OwnStation find_own_station(const StationList& list,
                            const std::vector<std::uint32_t>& device_addresses,
                            const std::optional<HardwareAddress>& named);

// A device's hardware address can never be a group address: the kernel refuses one.
constexpr bool is_group_address(const HardwareAddress& address) { return (address[0] & 1u) != 0; }

// What is wrong with an own station that is not kNone or kFound, for `device`:
// "net.txt:3: QST is the broadcast, never radio0's own address".
std::string own_station_fault(const StationList& list, const OwnStation& own, const char* device);

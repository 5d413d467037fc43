/*
 * Finds which listed station a device is, and words the fault when it cannot be one.
 * find_own_station looks each device address up in the list's index, then takes the hardware
 * address from the named station or else from the lines found; own_station_fault reads the outcome
 * and line numbers it left.
 */
#include "batch/table/own_station.h"

#include <algorithm>

#include "text/quoted_text.h"

OwnStation find_own_station(const StationList& list,
                            const std::vector<std::uint32_t>& device_addresses,
                            const std::optional<HardwareAddress>& named) {
  OwnStation own;
  const auto listed_address = [&list](std::uint32_t entry) {
    return list.entries[entry].ip_address;
  };
  for (const std::uint32_t address : device_addresses) {
    const long found = find_address(list.given, address, listed_address);
    if (found >= 0) {
      own.own_lines.push_back(static_cast<std::size_t>(found));
    }
  }
  // Sorted, the first line below is the lowest, whatever order the device gave: 7 and 2 become 2
  // and 7, and a conflict is laid to 7.
  std::sort(own.own_lines.begin(), own.own_lines.end());
  own.own_lines.erase(std::unique(own.own_lines.begin(), own.own_lines.end()), own.own_lines.end());
  if (named.has_value()) {
    own.outcome = OwnStation::Outcome::kFound;
    own.address = *named;
  } else {
    for (const std::size_t line : own.own_lines) {
      const HardwareAddress& address = list.entries[line].hardware_address;
      if (own.outcome == OwnStation::Outcome::kNone) {
        own.outcome = OwnStation::Outcome::kFound;
        own.address = address;
        // Later lines with this same hardware address are the same station, so a device may have
        // several listed addresses.
        own.first_line = line;
      } else if (address != own.address) {
        own.outcome = OwnStation::Outcome::kTwoStations;
        own.fault_line = line;
        return own;
      }
    }
  }
  if (own.outcome == OwnStation::Outcome::kFound && is_group_address(own.address)) {
    own.outcome = OwnStation::Outcome::kGroupAddress;
    // Empty for a named station, whose fault text then starts without a place.
    own.fault_line = own.first_line;
  }
  return own;
}

std::string own_station_fault(const StationList& list, const OwnStation& own, const char* device) {
  const std::string name = quoted_file_name(device);
  std::string text;
  if (own.fault_line.has_value()) {
    text = list_place_text(list, list.entries[*own.fault_line].place) + ": ";
  }
  if (own.outcome == OwnStation::Outcome::kTwoStations) {
    return text + "a second station with an address of " + name + " (the first at " +
           list_place_text(list, list.entries[*own.first_line].place) +
           "); a device is one station";
  }
  return text + "QST is the broadcast, never " + name + "'s own address";
}

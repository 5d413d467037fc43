/*
 * Works out which station of the list a device is and puts the outcome into words.
 * find_own_station looks up the lines that give the device's IPv4 addresses, settles the station
 * from them or from the one named outright, and on success adds that station's other lines. The
 * outcome decides which of the optional line numbers are set, and the two text functions rely on
 * that: own_station_fault is for the outcomes that are errors, own_station_note for what is merely
 * worth saying.
 */
#include "batch/table/own_station.h"

#include <algorithm>

#include "encoding/address_text.h"
#include "list/ipv4_address.h"
#include "text/quoted_text.h"

namespace {

// Adds to `own.own_lines` every line of the station `address`.
void add_station_lines(const StationList& list, const HardwareAddress& address, OwnStation& own) {
  // Lines found by IP address may be added a second time here, so the caller sorts and removes
  // duplicates afterwards.
  for (std::size_t line = 0; line < list.entries.size(); ++line) {
    if (list.entries[line].hardware_address == address) {
      own.own_lines.push_back(line);
    }
  }
}

std::string group_fault(const StationList& list, std::optional<std::size_t> line,
                        const char* device) {
  std::string text;
  // A station named outright has no line, and the text then starts without a place.
  if (line.has_value()) {
    text = list_place_text(list, list.entries[*line].place) + ": ";
  }
  return text + "QST is the broadcast, never " + quoted_file_name(device) + "'s own address";
}

}  // namespace

OwnStation find_own_station(const StationList& list,
                            const std::vector<std::uint32_t>& device_addresses,
                            const std::optional<HardwareAddress>& named) {
  OwnStation own;
  const auto listed_address = [&list](std::uint32_t entry) {
    return list.entries[entry].ip_address;
  };
  for (const std::uint32_t address : device_addresses) {
    // A negative result means that no line gives this address.
    const long found = find_address(list.given, address, listed_address);
    if (found >= 0) {
      own.own_lines.push_back(static_cast<std::size_t>(found));
    }
  }
  // Two addresses may lead to one line, and unique drops only equal neighbours, so sorting comes
  // first: 7, 2, 7 becomes 2, 7. The order also makes first_line the lowest line that gives a
  // station.
  std::sort(own.own_lines.begin(), own.own_lines.end());
  own.own_lines.erase(std::unique(own.own_lines.begin(), own.own_lines.end()), own.own_lines.end());
  if (named.has_value()) {
    // A named station that is a group address is an error without a line, so fault_line stays
    // empty.
    own.outcome =
        is_group_address(*named) ? OwnStation::Outcome::kGroupAddress : OwnStation::Outcome::kFound;
    own.address = *named;
  } else {
    // A group address's line is passed over where another line gives the device a station.
    for (const std::size_t line : own.own_lines) {
      const HardwareAddress& address = list.entries[line].hardware_address;
      if (is_group_address(address)) {
        // Keeps the first such line when there are several.
        own.group_line_passed = own.group_line_passed.value_or(line);
      } else if (own.outcome == OwnStation::Outcome::kNone) {
        own.outcome = OwnStation::Outcome::kFound;
        own.address = address;
        // Needed by own_station_fault, which names this line beside the second station's.
        own.first_line = line;
      } else if (address != own.address) {
        // Several lines with the same station are no conflict; only a different address is.
        own.outcome = OwnStation::Outcome::kTwoStations;
        own.fault_line = line;
        return own;
      }
    }
    // Nothing but group addresses was found, so the line passed over becomes the line at fault.
    if (own.outcome == OwnStation::Outcome::kNone && own.group_line_passed.has_value()) {
      own.outcome = OwnStation::Outcome::kGroupAddress;
      own.fault_line = own.group_line_passed;
      own.group_line_passed.reset();
    }
  }
  // Reached with kNone only if no station was named and no line matched; a device without
  // addresses stays kNone.
  if (own.outcome == OwnStation::Outcome::kNone && !device_addresses.empty()) {
    own.outcome = OwnStation::Outcome::kUnlisted;
    own.unlisted = device_addresses;
  }
  if (own.outcome == OwnStation::Outcome::kFound) {
    add_station_lines(list, own.address, own);
    std::sort(own.own_lines.begin(), own.own_lines.end());
    own.own_lines.erase(std::unique(own.own_lines.begin(), own.own_lines.end()),
                        own.own_lines.end());
  }
  return own;
}

// Only for kTwoStations, where both line numbers are set, and kGroupAddress; any other outcome
// would be worded as the latter.
std::string own_station_fault(const StationList& list, const OwnStation& own, const char* device) {
  if (own.outcome == OwnStation::Outcome::kTwoStations) {
    return list_place_text(list, list.entries[*own.fault_line].place) +
           ": a second station with an address of " + quoted_file_name(device) + " (the first at " +
           list_place_text(list, list.entries[*own.first_line].place) +
           "); a device is one station";
  }
  return group_fault(list, own.fault_line, device);
}

std::string own_station_note(const StationList& list, const OwnStation& own, const char* device,
                             const HardwareAddress& current) {
  if (own.outcome == OwnStation::Outcome::kFound && own.group_line_passed.has_value()) {
    return group_fault(list, own.group_line_passed, device) + "; the line is passed over";
  }
  if (own.outcome != OwnStation::Outcome::kUnlisted) {
    return "";
  }
  std::string text = quoted_file_name(device) + ": ";
  for (std::size_t i = 0; i < own.unlisted.size(); ++i) {
    // Three addresses read "a, b and c": nothing before the first, a comma before the second, and
    // " and " before the last.
    text += i == 0 ? "" : i + 1 == own.unlisted.size() ? " and " : ", ";
    append_ipv4(own.unlisted[i], text);
  }
  text += own.unlisted.size() == 1 ? " is" : " are";
  return text + " in no line of the list; its address stays " +
         format_hardware_address(current).data() + ", and no station's frames reach it";
}

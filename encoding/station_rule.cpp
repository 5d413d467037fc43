#include "encoding/station_rule.h"

#include <cstddef>

#include "text/ascii.h"

bool is_named_station(const Station& station, bool every_decodable) {
  if (station.is_broadcast || every_decodable) {
    return true;
  }
  const std::size_t length = station.callsign_length;
  if (length < 3 || length > 6) {
    return false;
  }
  // Decoded callsigns hold only letters, digits and spaces; every character is looked at
  // either way, so the answer costs the same for any name.
  bool no_space = true;
  bool has_digit = false;
  for (std::size_t i = 0; i < sizeof station.callsign; ++i) {
    const bool in_callsign = i < length;
    no_space &= !in_callsign || station.callsign[i] != ' ';
    has_digit |= in_callsign && is_ascii_digit(station.callsign[i]);
  }
  return no_space && has_digit && is_ascii_upper(station.callsign[length - 1]);
}

bool decode_named_station(const HardwareAddress& address, bool every_decodable, Station& station) {
  return decode_hardware_address(address, station) && is_named_station(station, every_decodable);
}

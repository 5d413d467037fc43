/*
 * Tells whether a decoded station counts as named: broadcasts, or any station when the caller
 * takes every decodable one, pass at once; others need a callsign's usual shape.
 */
#include "lookup/station_rule.h"

#include <cstddef>

#include "text/ascii.h"

bool is_named_station(const Station& station, bool every_decodable) {
  if (station.is_broadcast || every_decodable) {
    return true;
  }
  const std::size_t length = station.callsign_length;
  // The length is tested first, so that length - 1 cannot wrap below zero for an empty callsign.
  if (length < 3 || length > 6 || !is_ascii_upper(station.callsign[length - 1])) {
    return false;
  }
  bool has_digit = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = station.callsign[i];
    if (!is_ascii_letter_or_digit(c)) {
      return false;
    }
    has_digit = has_digit || is_ascii_digit(c);
  }
  return has_digit;
}

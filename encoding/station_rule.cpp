#include "encoding/station_rule.h"

#include <cstddef>

#include "text/ascii.h"

bool is_named_station(const Station& station, bool every_decodable) {
  if (station.is_broadcast || every_decodable) {
    return true;
  }
  // Half the stations of a table pass and half do not, in no order a branch could learn: the
  // answer is put together from every part, each looked at, with no branch on any.
  const std::size_t length = station.callsign_length;
  bool no_space = true;
  bool has_digit = false;
  for (std::size_t i = 0; i < sizeof station.callsign; ++i) {
    const bool in_callsign = i < length;
    const char c = station.callsign[i];
    no_space &= !(in_callsign & (c == ' '));
    has_digit |= in_callsign & is_ascii_digit(c);
  }
  const bool usual_length = length - 3 <= 3;  // 3 to 6, as unsigned
  const bool ends_in_letter = is_ascii_upper(station.callsign[length > 0 ? length - 1 : 0]);
  return usual_length & no_space & has_digit & ends_in_letter;
}

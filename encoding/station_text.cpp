#include "encoding/station_text.h"

#include <cstring>

namespace {

template <std::size_t N>
char* append(char* text, const char (&words)[N]) {
  std::memcpy(text, words, N - 1);
  return text + N - 1;
}

// Numbers here are 1 to 16.
char* append_number(char* text, unsigned number) {
  if (number >= 10) {
    *text++ = static_cast<char>('0' + number / 10);
  }
  *text++ = static_cast<char>('0' + number % 10);
  return text;
}

// A number of 0 to 19, its digits written with no branch on how many there are: in a table
// the SSIDs and ports come in no order a branch could learn. Two bytes are written either way.
char* append_small_number(char* text, unsigned number) {
  const bool two_digits = number >= 10;
  text[0] = static_cast<char>(two_digits ? '1' : '0' + number);
  text[1] = static_cast<char>('0' + number - 10 * two_digits);
  return text + 1 + two_digits;
}

}  // namespace

std::size_t write_station_text(const Station& station, char* text) {
  std::memcpy(text, station.callsign, sizeof station.callsign);
  char* end = text + station.callsign_length;
  if (station.is_broadcast) {
    end = append(end, " (broadcast)");
    return static_cast<std::size_t>(end - text);
  }
  // "-SSID" is written either way, and kept only when the SSID is not 0.
  end[0] = '-';
  char* const after_ssid = append_small_number(end + 1, station.ssid);
  end = station.ssid != 0 ? after_ssid : end;
  end = append(end, " port ");
  end = append_small_number(end, station.port_index + 1u);
  return static_cast<std::size_t>(end - text);
}

void append_station_member(const Station& station, std::string& member) {
  // Put together in place, then appended at once.
  char text[64];
  char* end = append(text, "\"station\": {\"callsign\": \"");
  std::memcpy(end, station.callsign, sizeof station.callsign);
  end += station.callsign_length;
  if (station.is_broadcast) {
    end = append(end, "\", \"broadcast\": true}");
  } else {
    end = append(end, "\", \"ssid\": ");
    end = append_number(end, station.ssid);
    end = append(end, ", \"port\": ");
    end = append_number(end, station.port_index + 1u);
    *end++ = '}';
  }
  member.append(text, static_cast<std::size_t>(end - text));
}

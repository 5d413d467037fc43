#include "encoding/station_text.h"

#include <cstring>

namespace {

template <std::size_t N>
char* append(char* text, const char (&words)[N]) {
  std::memcpy(text, words, N - 1);
  return text + N - 1;
}

// Numbers here are 0 to 16: an SSID, or a port counted from 1. Two bytes are written either
// way, the second passed by for one digit: the count of digits follows no pattern that a
// branch could learn. Room for one byte more is needed.
char* append_number(char* text, unsigned number) {
  const bool two_digits = number >= 10;
  text[0] = static_cast<char>('0' + (two_digits ? number / 10 : number));
  text[1] = static_cast<char>('0' + number % 10);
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
  if (station.ssid != 0) {
    *end++ = '-';
    end = append_number(end, station.ssid);
  }
  end = append(end, " port ");
  end = append_number(end, station.port_index + 1u);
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

#include "encoding/station_text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

template <std::size_t N>
char* append(char* text, const char (&words)[N]) {
  std::memcpy(text, words, N - 1);
  return text + N - 1;
}

// The numbers written here are 0 to 16: an SSID, or a port counted from 1. Each one's text is
// taken from a table, two bytes copied either way and the second passed by for one digit: the
// count of digits follows no pattern that a branch could learn. Room for one byte more is
// needed.
struct NumberText {
  char digits[2];
  std::uint8_t length;
};

constexpr unsigned kLargestNumber = 16;

constexpr std::array<NumberText, kLargestNumber + 1> make_number_texts() {
  std::array<NumberText, kLargestNumber + 1> texts{};
  for (unsigned number = 0; number <= kLargestNumber; ++number) {
    NumberText& text = texts[number];
    text.length = number >= 10 ? 2 : 1;
    text.digits[0] = static_cast<char>('0' + (number >= 10 ? number / 10 : number));
    text.digits[1] = number >= 10 ? static_cast<char>('0' + number % 10) : ' ';
  }
  return texts;
}

constexpr std::array<NumberText, kLargestNumber + 1> kNumberTexts = make_number_texts();
static_assert(kNumberTexts[7].digits[0] == '7' && kNumberTexts[7].length == 1 &&
              kNumberTexts[16].digits[0] == '1' && kNumberTexts[16].digits[1] == '6' &&
              kNumberTexts[16].length == 2 && kNumberTexts[10].digits[1] == '0');

char* append_number(char* text, unsigned number) {
  const NumberText& number_text = kNumberTexts[number];
  std::memcpy(text, number_text.digits, sizeof number_text.digits);
  return text + number_text.length;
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

void append_station_text(const Station& station, std::string& out) {
  char text[kStationTextCapacity];
  out.append(text, write_station_text(station, text));
}

bool append_station_of(const HardwareAddress& address, std::string& out) {
  Station station;
  if (!decode_hardware_address(address, station)) {
    return false;
  }
  append_station_text(station, out);
  return true;
}

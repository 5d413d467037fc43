// Writes a station list for callsign-arp-batch's measure: one station a line, each with its
// own IP address, callsigns of the usual shape with SSIDs and ports from a fixed sequence.
// Usage: make_station_list STATIONS

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::uint32_t state = 2024;

std::uint32_t next(std::uint32_t bound) {
  state = state * 1664525u + 1013904223u;
  return (state >> 8) % bound;
}

char letter() { return static_cast<char>('A' + next(26)); }

}  // namespace

int main(int argc, char** argv) {
  const long stations = argc > 1 ? std::atol(argv[1]) : 100000;
  std::puts("# generated station list");
  for (long i = 0; i < stations; ++i) {
    // Prefix letter, one digit, two or three letters: G4ABC, N0XY.
    char callsign[8] = {letter(), static_cast<char>('0' + next(10)), letter(), letter(), '\0'};
    if (next(2) == 0) {
      callsign[4] = letter();
    }
    const unsigned ssid = next(16);
    char ssid_text[4] = "";
    if (ssid != 0) {
      std::snprintf(ssid_text, sizeof ssid_text, "-%u", ssid);
    }
    std::printf("%s%s %u 44.%ld.%ld.%ld\n", callsign, ssid_text, 1 + next(16), i / 65536 % 256,
                i / 256 % 256, i % 256);
  }
  return 0;
}

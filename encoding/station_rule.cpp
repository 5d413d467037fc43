#include "encoding/station_rule.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/ascii.h"

namespace {

// The shape of an amateur callsign: 3 to 6 characters with no space among them, at least one
// digit, a letter last.
constexpr bool has_amateur_shape(const char* callsign, std::size_t length) {
  if (length < 3 || length > 6) {
    return false;
  }
  // Decoded callsigns hold only letters, digits and spaces; every character is looked at
  // either way, so the answer costs the same for any name.
  bool no_space = true;
  bool has_digit = false;
  for (std::size_t i = 0; i < 6; ++i) {
    const bool in_callsign = i < length;
    no_space &= !in_callsign || callsign[i] != ' ';
    has_digit |= in_callsign && is_ascii_digit(callsign[i]);
  }
  return no_space && has_digit && is_ascii_upper(callsign[length - 1]);
}

// For each shape callsign_shape() gives: whether its address may be a station named by
// default, worked out on a callsign of that shape.
constexpr std::array<bool, kCallsignShapes> make_named_shapes() {
  std::array<bool, kCallsignShapes> named{};
  for (std::size_t shape = 0; shape < kCallsignShapes; ++shape) {
    char callsign[6] = {};
    for (std::size_t i = 0; i < 6; ++i) {
      constexpr char kOfEachShape[] = {' ', '0', 'A', '\0'};  // in CharacterShape's order
      callsign[i] = kOfEachShape[shape >> (kShapeBits * i) & 3u];
    }
    // No length where a character is none: no amateur shape either.
    named[shape] = has_amateur_shape(callsign, callsign_length_of_shape(shape));
  }
  // No byte of all ones stands for a character: decoding tells the broadcast from the rest.
  named[kCallsignShapes - 1] = true;
  return named;
}

constexpr std::uint16_t shape_of(const char (&callsign)[7]) {
  unsigned shape = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    shape |= unsigned{shape_of_character(callsign[i])} << (kShapeBits * i);
  }
  return static_cast<std::uint16_t>(shape);
}

inline constexpr std::array<bool, kCallsignShapes> kNamedShape = make_named_shapes();
static_assert(kNamedShape[shape_of("N0CALL")] && kNamedShape[shape_of("K1A   ")] &&
              kNamedShape[shape_of("2E0ABC")] && !kNamedShape[shape_of("ABCDEF")] &&
              !kNamedShape[shape_of("N0 ABC")] && !kNamedShape[shape_of("G4ABC1")] &&
              !kNamedShape[shape_of("K1    ")]);

}  // namespace

bool is_named_station(const Station& station, bool every_decodable) {
  return station.is_broadcast || every_decodable ||
         has_amateur_shape(station.callsign, station.callsign_length);
}

bool decode_named_station(const HardwareAddress& address, bool every_decodable, Station& station) {
  // About half the addresses of a table are no named station, and their shape tells, before
  // any is decoded; the shape of the rest says the rule holds, but for all ones, where
  // decoding finds the broadcast or nothing.
  const std::uint16_t shape = callsign_shape(address);
  if (!every_decodable && !kNamedShape[shape]) {
    return false;
  }
  return decode_hardware_address(address, shape, station);
}

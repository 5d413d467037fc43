#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "encoding/ax25_address.h"

// The six-byte hardware address of a static ARP entry for one station and radio port:
//   bytes 0-1  callsign characters 1-2 as their shifted codes, all 8 bits
//   bytes 2-5  callsign characters 3-6: bits 7-2 the character's 6-bit code (its position in
//              kCallsignAlphabet, 37 for any other byte), bit 1 one bit of the SSID, bit 0 one
//              bit of the port index; byte 2+k carries SSID bit k and port bit k
// The broadcast callsign QST, whatever its SSID and port, is all ones: ff:ff:ff:ff:ff:ff.
using HardwareAddress = std::array<std::uint8_t, 6>;

// Fills every byte of `address` from an address field and a zero-based radio-port index. Only
// the low four bits of the port index and of the SSID reach the address.
void map_hardware_address(const Ax25Address& field, std::int32_t port_index,
                          HardwareAddress& address);

// The station a hardware address stands for.
struct Station {
  char callsign[6];              // the first callsign_length bytes: QST for the broadcast
  std::uint8_t callsign_length;  // 1-6, trailing spaces left out
  std::uint8_t ssid;             // 0-15; 0 for the broadcast
  std::uint8_t port_index;       // zero-based, 0-15; 0 for the broadcast
  bool is_broadcast;
};

// The reverse of map_hardware_address: fills `station` and returns true when `address` is one
// that map_hardware_address can make for some callsign of letters, digits and spaces other than
// all spaces; returns false otherwise (`station` is then left unspecified). All ones is the
// broadcast.
bool decode_hardware_address(const HardwareAddress& address, Station& station);

// What each character of a decoded callsign is, for telling a callsign's shape before it is
// decoded: two bits a character.
enum CharacterShape : std::uint8_t { kShapeSpace, kShapeDigit, kShapeLetter, kShapeNone };
constexpr unsigned kShapeBits = 2;
constexpr std::size_t kCallsignShapes = std::size_t{1} << (6 * kShapeBits);

// The shape of a decoded character (letters upper case, NUL for none).
constexpr CharacterShape shape_of_character(char c) {
  return c == '\0' ? kShapeNone : c == ' ' ? kShapeSpace : c <= '9' ? kShapeDigit : kShapeLetter;
}

// The length of a shape's callsign, up to its last character that is not a space; 0 where a
// character is none, or all six are spaces.
constexpr std::uint8_t callsign_length_of_shape(std::size_t shape) {
  std::uint8_t length = 0;
  for (std::uint8_t i = 0; i < 6; ++i) {
    const std::size_t character = shape >> (kShapeBits * i) & 3u;
    if (character == kShapeNone) {
      return 0;
    }
    length = character != kShapeSpace ? static_cast<std::uint8_t>(i + 1) : length;
  }
  return length;
}

// The shapes of the six characters `address` decodes to, character i in bits 2i+1 to 2i:
// kShapeNone for a byte that stands for no character (all ones, the broadcast, included).
std::uint16_t callsign_shape(const HardwareAddress& address);

// decode_hardware_address() for a caller that has the address's callsign_shape() already.
bool decode_hardware_address(const HardwareAddress& address, std::uint16_t shape, Station& station);

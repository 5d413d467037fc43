#include "encoding/hardware_address.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "encoding/callsign_alphabet.h"

namespace {

// Bits 7-2 of address bytes 2-5 for each field byte: its 6-bit code, shifted into place.
constexpr std::array<std::uint8_t, 256> make_code_bits() {
  std::array<std::uint8_t, 256> bits{};
  for (std::size_t byte = 0; byte < bits.size(); ++byte) {
    bits[byte] = static_cast<std::uint8_t>(kCallsignCodes[byte] << 2);
  }
  return bits;
}

constexpr std::array<std::uint8_t, 256> kCodeBits = make_code_bits();
static_assert(kCodeBits[shifted('A')] == 0x2C && kCodeBits[0x41] == 0x94);

// The character each byte stands for as a shifted code (address bytes 0-1), and as a 6-bit
// code in bits 7-2 (bytes 2-5); NUL for bytes that stand for none.
constexpr std::array<char, 256> make_characters(bool code_bits) {
  std::array<char, 256> characters{};
  for (std::size_t code = 0; code < kCallsignAlphabetSize; ++code) {
    const char c = static_cast<char>(kCallsignAlphabet[code] >> 1);
    if (code_bits) {
      for (std::size_t low_bits = 0; low_bits < 4; ++low_bits) {
        characters[code << 2 | low_bits] = c;
      }
    } else {
      characters[kCallsignAlphabet[code]] = c;
    }
  }
  return characters;
}

constexpr std::array<char, 256> kCharacterOfShiftedByte = make_characters(false);
constexpr std::array<char, 256> kCharacterOfCodeBits = make_characters(true);
static_assert(kCharacterOfShiftedByte[0x82] == 'A' && kCharacterOfShiftedByte[0x83] == '\0');
static_assert(kCharacterOfCodeBits[0x2F] == 'A' && kCharacterOfCodeBits[0x94] == '\0');
static_assert(kCharacterOfCodeBits[0x03] == ' ' && kCharacterOfCodeBits[0x90] == 'Z');

// The shape of each byte's character, as it stands in bytes 0-1 and in bytes 2-5.
constexpr std::array<std::uint8_t, 256> make_shapes(const std::array<char, 256>& characters) {
  std::array<std::uint8_t, 256> shapes{};
  for (std::size_t byte = 0; byte < shapes.size(); ++byte) {
    shapes[byte] = shape_of_character(characters[byte]);
  }
  return shapes;
}

constexpr std::array<std::uint8_t, 256> kShapeOfShiftedByte = make_shapes(kCharacterOfShiftedByte);
constexpr std::array<std::uint8_t, 256> kShapeOfCodeBits = make_shapes(kCharacterOfCodeBits);
static_assert(kShapeOfShiftedByte[shifted('A')] == kShapeLetter &&
              kShapeOfShiftedByte[shifted('9')] == kShapeDigit &&
              kShapeOfShiftedByte[shifted(' ')] == kShapeSpace &&
              kShapeOfShiftedByte[0xFF] == kShapeNone);
static_assert(kShapeOfCodeBits[kCodeBits[shifted('Z')] | 3] == kShapeLetter &&
              kShapeOfCodeBits[kCodeBits[shifted(' ')]] == kShapeSpace &&
              kShapeOfCodeBits[0xFF] == kShapeNone);

// Each shape's callsign length, looked up where an address is decoded.
constexpr std::array<std::uint8_t, kCallsignShapes> make_callsign_lengths() {
  std::array<std::uint8_t, kCallsignShapes> lengths{};
  for (std::size_t shape = 0; shape < kCallsignShapes; ++shape) {
    lengths[shape] = callsign_length_of_shape(shape);
  }
  return lengths;
}

constexpr std::array<std::uint8_t, kCallsignShapes> kCallsignLengthOfShape =
    make_callsign_lengths();
static_assert(kCallsignLengthOfShape[0] == 0 && kCallsignLengthOfShape[kShapeLetter] == 1 &&
              kCallsignLengthOfShape[kShapeDigit << (kShapeBits * 5)] == 6 &&
              kCallsignLengthOfShape[kShapeLetter | kShapeNone << (kShapeBits * 3)] == 0);

// For address bytes 2-5: bit 1 (an SSID bit) moved to bit 4, bit 0 (a port bit) kept, so that
// the four bytes, each shifted by its place, give the SSID in bits 7-4 and the port in 3-0.
constexpr std::array<std::uint8_t, 256> make_identity_bits() {
  std::array<std::uint8_t, 256> bits{};
  for (std::size_t byte = 0; byte < bits.size(); ++byte) {
    bits[byte] = static_cast<std::uint8_t>(((byte >> 1) & 1u) << 4 | (byte & 1u));
  }
  return bits;
}

constexpr std::array<std::uint8_t, 256> kIdentityBits = make_identity_bits();
static_assert(kIdentityBits[0x03] == 0x11 && kIdentityBits[0x02] == 0x10 &&
              kIdentityBits[0xFD] == 0x01);

// Bits 1-0 of address byte 2+k, for k = 0-3: SSID bit k as bit 1, port bit k as bit 0.
constexpr std::uint8_t identity_bits(unsigned ssid, unsigned port, unsigned k) {
  return static_cast<std::uint8_t>((((ssid >> k) & 1u) << 1) | ((port >> k) & 1u));
}

}  // namespace

void map_hardware_address(const Ax25Address& field, std::int32_t port_index,
                          HardwareAddress& address) {
  if (std::equal(kBroadcastCallsign.begin(), kBroadcastCallsign.end(), field.begin())) {
    address.fill(0xFF);
    return;
  }
  const unsigned ssid = (field[6] & 0x1Eu) >> 1;
  const unsigned port = static_cast<std::uint32_t>(port_index) & 0xFu;
  // Built whole and stored once.
  address = {field[0],
             field[1],
             static_cast<std::uint8_t>(kCodeBits[field[2]] | identity_bits(ssid, port, 0)),
             static_cast<std::uint8_t>(kCodeBits[field[3]] | identity_bits(ssid, port, 1)),
             static_cast<std::uint8_t>(kCodeBits[field[4]] | identity_bits(ssid, port, 2)),
             static_cast<std::uint8_t>(kCodeBits[field[5]] | identity_bits(ssid, port, 3))};
}

std::uint16_t callsign_shape(const HardwareAddress& address) {
  unsigned shape = 0;
  for (std::size_t i = 0; i < address.size(); ++i) {
    const unsigned character =
        i < 2 ? kShapeOfShiftedByte[address[i]] : kShapeOfCodeBits[address[i]];
    shape |= character << (kShapeBits * i);
  }
  return static_cast<std::uint16_t>(shape);
}

bool decode_hardware_address(const HardwareAddress& address, std::uint16_t shape,
                             Station& station) {
  if (address[0] == 0xFF && address == HardwareAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) {
    station = {{'Q', 'S', 'T'}, 3, 0, 0, true};
    return true;
  }
  const std::uint8_t length = kCallsignLengthOfShape[shape];
  if (length == 0) {
    return false;
  }
  for (std::size_t i = 0; i < 6; ++i) {
    station.callsign[i] =
        i < 2 ? kCharacterOfShiftedByte[address[i]] : kCharacterOfCodeBits[address[i]];
  }
  // Byte 2+k carries SSID bit k in its bit 1 and port bit k in its bit 0.
  unsigned identity = 0;
  for (unsigned k = 0; k < 4; ++k) {
    identity |= static_cast<unsigned>(kIdentityBits[address[2 + k]]) << k;
  }
  station.callsign_length = length;
  station.ssid = static_cast<std::uint8_t>(identity >> 4);
  station.port_index = static_cast<std::uint8_t>(identity & 0xFu);
  station.is_broadcast = false;
  return true;
}

bool decode_hardware_address(const HardwareAddress& address, Station& station) {
  return decode_hardware_address(address, callsign_shape(address), station);
}

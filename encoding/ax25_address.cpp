#include "encoding/ax25_address.h"

#include <array>
#include <cstddef>

#include "encoding/callsign_alphabet.h"
#include "text/ascii.h"
#include "text/decimal.h"

namespace {

constexpr std::size_t kCallsignPositions = 6;
// The dash may still follow a full six-character callsign.
constexpr std::size_t kScannedPositions = kCallsignPositions + 1;

// Six spaces and SSID 0.
constexpr Ax25Address make_empty_field() {
  Ax25Address field{};
  field.fill(kShiftedSpace);
  field[6] = kSsidReservedBits;
  return field;
}

constexpr Ax25Address kEmptyField = make_empty_field();
static_assert(kEmptyField == Ax25Address{0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x60});

// The field byte for each character: letters and digits shifted, any other a shifted space.
constexpr std::array<std::uint8_t, 256> make_field_bytes() {
  std::array<std::uint8_t, 256> bytes{};
  for (std::size_t c = 0; c < bytes.size(); ++c) {
    const char character = static_cast<char>(c);
    bytes[c] = is_ascii_letter_or_digit(character) ? shifted(character) : kShiftedSpace;
  }
  return bytes;
}

constexpr std::array<std::uint8_t, 256> kFieldByteOf = make_field_bytes();
static_assert(kFieldByteOf['A'] == 0x82 && kFieldByteOf['z'] == 0xF4 && kFieldByteOf['9'] == 0x72);
static_assert(kFieldByteOf['/'] == kShiftedSpace && kFieldByteOf[0xC1] == kShiftedSpace);

}  // namespace

void encode_callsign(const char* callsign_text, Ax25Address& field) {
  field = kEmptyField;
  for (std::size_t position = 0; position < kScannedPositions; ++position) {
    const char c = callsign_text[position];
    if (c == '\0') {
      return;
    }
    if (c == '-') {
      const DecimalValue ssid = parse_decimal(callsign_text + position + 1);
      field[6] |= static_cast<std::uint8_t>(ssid.low_bits << 1);
      return;
    }
    if (position < kCallsignPositions) {
      field[position] = kFieldByteOf[static_cast<unsigned char>(c)];
    }
  }
}

/*
 * Turns callsign text into an address field in two steps: read_callsign_text splits it into
 * characters and SSID, and encode_callsign_entry maps each character through a table built at
 * compile time. Neither step rejects input; a character that is no letter or digit is stored as it
 * is by the first and becomes a shifted space in the second.
 */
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

void encode_callsign_entry(const Callsign& callsign, Ax25Address& field) {
  for (std::size_t position = 0; position < kCallsignPositions; ++position) {
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
    field[position] = kFieldByteOf[static_cast<unsigned char>(callsign.characters[position])];
  }
  // SSID 7 gives 0x60 | 0x0E = 0x6E. SSID 16 gives 0x20, a bit already set in 0x60, so it encodes
  // like 0.
  field[6] = static_cast<std::uint8_t>(kSsidReservedBits | (callsign.ssid << 1 & 0xFFu));
}

Callsign read_callsign_text(const char* callsign_text) {
  Callsign callsign{{' ', ' ', ' ', ' ', ' ', ' '}, 0};
  for (std::size_t position = 0; position < kScannedPositions; ++position) {
    const char c = callsign_text[position];
    if (c == '\0') {
      break;
    }
    if (c == '-') {
      // In "X1Y-7" the dash is at position 3, so the number is read from offset 4.
      callsign.ssid = parse_decimal(callsign_text + position + 1).low_bits;
      break;
    }
    if (position < kCallsignPositions) {
      callsign.characters[position] = c;
    }
  }
  return callsign;
}

void encode_callsign(const char* callsign_text, Ax25Address& field) {
  encode_callsign_entry(read_callsign_text(callsign_text), field);
}

#include "encoding/ax25_address.h"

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

}  // namespace

void encode_callsign(const char* callsign_text, Ax25Address& field) {
  field = kEmptyField;
  for (std::size_t position = 0; position < kScannedPositions && callsign_text[position] != '\0';
       ++position) {
    const char c = callsign_text[position];
    if (c == '-') {
      const DecimalValue ssid = parse_decimal(callsign_text + position + 1);
      field[6] |= static_cast<std::uint8_t>(ssid.low_bits << 1);
      return;
    }
    if (position < kCallsignPositions && is_ascii_letter_or_digit(c)) {
      field[position] = shifted(c);
    }
  }
}

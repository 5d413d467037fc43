#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The byte a character takes in an AX.25 address field: its code shifted left by one.
constexpr std::uint8_t shifted(char c) {
  return static_cast<std::uint8_t>(static_cast<unsigned char>(c) << 1);
}

constexpr std::uint8_t kShiftedSpace = shifted(' ');
constexpr std::uint8_t kSsidReservedBits = 0x60;

// The shifted codes of space, 0-9 and A-Z in that order. A byte's position here is its 6-bit
// character code; kNoCallsignCode stands for every byte not in the table.
constexpr std::size_t kCallsignAlphabetSize = 37;
constexpr std::uint8_t kNoCallsignCode = kCallsignAlphabetSize;

constexpr std::array<std::uint8_t, kCallsignAlphabetSize> make_callsign_alphabet() {
  std::array<std::uint8_t, kCallsignAlphabetSize> alphabet{};
  std::size_t code = 0;
  alphabet[code++] = kShiftedSpace;
  for (char c = '0'; c <= '9'; ++c) {
    alphabet[code++] = shifted(c);
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    alphabet[code++] = shifted(c);
  }
  return alphabet;
}

inline constexpr std::array<std::uint8_t, kCallsignAlphabetSize> kCallsignAlphabet =
    make_callsign_alphabet();

// The inverse of kCallsignAlphabet for every byte, so a lookup is one index rather than a search.
constexpr std::array<std::uint8_t, 256> make_callsign_codes() {
  std::array<std::uint8_t, 256> codes{};
  codes.fill(kNoCallsignCode);
  for (std::size_t code = kCallsignAlphabetSize; code-- > 0;) {
    codes[kCallsignAlphabet[code]] = static_cast<std::uint8_t>(code);
  }
  return codes;
}

inline constexpr std::array<std::uint8_t, 256> kCallsignCodes = make_callsign_codes();

// The broadcast callsign QST, padded with spaces and shifted as in an address field.
constexpr std::array<std::uint8_t, 6> shifted_callsign(const char (&text)[7]) {
  std::array<std::uint8_t, 6> field{};
  for (std::size_t i = 0; i < field.size(); ++i) {
    field[i] = shifted(text[i]);
  }
  return field;
}

inline constexpr std::array<std::uint8_t, 6> kBroadcastCallsign = shifted_callsign("QST   ");

static_assert(kCallsignAlphabet[0] == 0x40 && kCallsignAlphabet[1] == 0x60);
static_assert(kCallsignAlphabet[10] == 0x72 && kCallsignAlphabet[11] == 0x82);
static_assert(kCallsignAlphabet[36] == 0xB4);
static_assert(kCallsignCodes[0x40] == 0 && kCallsignCodes[0xB4] == 36);
static_assert(kCallsignCodes[shifted('a')] == kNoCallsignCode && kCallsignCodes[0x41] == 37);
static_assert(kBroadcastCallsign ==
              std::array<std::uint8_t, 6>{0xA2, 0xA6, 0xA8, 0x40, 0x40, 0x40});

#include "lookup/address_forms.h"

#include <array>
#include <cstdint>

#include "text/sse2.h"

namespace {

// The value of each byte as a hex digit; kNotHex for every other byte, a bit that no digit's
// value has, so that values OR-ed together show whether any byte was no digit.
constexpr unsigned kNotHex = 16;

constexpr std::array<std::uint8_t, 256> make_hex_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  for (std::uint8_t digit = 0; digit < 16; ++digit) {
    values[static_cast<unsigned char>("0123456789abcdef"[digit])] = digit;
    values[static_cast<unsigned char>("0123456789ABCDEF"[digit])] = digit;
  }
  return values;
}

constexpr std::array<std::uint8_t, 256> kHexValue = make_hex_values();

constexpr unsigned hex_value(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

static_assert(hex_value('F') == 15 && hex_value('g') == kNotHex && hex_value(':') == kNotHex);

// Groups of the same number of digits (2, 4 or 6), each two digits a byte, joined by one
// separator: the forms whose every separator has a fixed place.
template <std::size_t digits>
bool read_even_groups(std::string_view run, char separator, HardwareAddress& address) {
  constexpr std::size_t groups = 2 * std::tuple_size_v<HardwareAddress> / digits;
  if (run.size() != groups * (digits + 1) - 1) {
    return false;
  }
  for (std::size_t group = 1; group < groups; ++group) {
    if (run[group * (digits + 1) - 1] != separator) {
      return false;
    }
  }
  // Every digit is read before any is judged: the values OR-ed together reach kNotHex when
  // any byte is no digit.
  unsigned all_values = 0;
  for (std::size_t byte = 0; byte < address.size(); ++byte) {
    const std::size_t first_digit = 2 * byte + 2 * byte / digits;  // past the separators
    const unsigned high = hex_value(run[first_digit]);
    const unsigned low = hex_value(run[first_digit + 1]);
    all_values |= high | low;
    address[byte] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return all_values < kNotHex;
}

#if CALLSIGN_ARP_SSE2
// The six pairs of the longest form, "8e:68:2c:30:34:00", read 16 bytes at a time: all but
// the last digit are judged and given their values at once, and each pair put together by
// moving the values one byte down. Most addresses of a table are of this form.
bool read_six_pairs(std::string_view run, char separator, HardwareAddress& address) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.data()));
  const __m128i digit = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i is_digit = sse2_within(digit, 9);
  const __m128i is_letter = sse2_within(letter, 5);
  const __m128i values =
      _mm_or_si128(_mm_and_si128(is_digit, digit),
                   _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
  const int digits = _mm_movemask_epi8(_mm_or_si128(is_digit, is_letter));
  const int separators = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(separator)));
  // Each value is below 16, so a shift by four within 16-bit lanes stays within its byte.
  const __m128i pairs = _mm_or_si128(_mm_slli_epi16(values, 4), _mm_srli_si128(values, 1));
  // The pairs stand at bytes 0, 3, 6, 9, 12 and 15: the low bytes of 16-bit lanes 0, 3 and 6,
  // the high bytes of lanes 1, 4 and 7.
  const unsigned last_digit = hex_value(run[16]);
  address = {static_cast<std::uint8_t>(_mm_extract_epi16(pairs, 0)),
             static_cast<std::uint8_t>(_mm_extract_epi16(pairs, 1) >> 8),
             static_cast<std::uint8_t>(_mm_extract_epi16(pairs, 3)),
             static_cast<std::uint8_t>(_mm_extract_epi16(pairs, 4) >> 8),
             static_cast<std::uint8_t>(_mm_extract_epi16(pairs, 6)),
             static_cast<std::uint8_t>(_mm_extract_epi16(pairs, 7) >> 8 | last_digit)};
  constexpr int kDigitPlaces = 0b1011011011011011;  // bytes 0-15 but for every third from 2
  constexpr int kSeparatorPlaces = 0b0100100100100100;
  return (digits & kDigitPlaces) == kDigitPlaces &&
         (separators & kSeparatorPlaces) == kSeparatorPlaces && last_digit < kNotHex;
}
#endif

// Six groups of one or two digits joined by ':'.
bool read_short_groups(std::string_view run, HardwareAddress& address) {
  std::size_t at = 0;
  for (std::size_t byte = 0; byte < address.size(); ++byte) {
    if (byte > 0 && (at >= run.size() || run[at++] != ':')) {
      return false;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    for (; at < run.size() && hex_value(run[at]) != kNotHex && digits < 3; ++at, ++digits) {
      value = value << 4 | hex_value(run[at]);
    }
    if (digits == 0 || digits > 2) {
      return false;
    }
    address[byte] = static_cast<std::uint8_t>(value);
  }
  return at == run.size();
}

// The forms other than six pairs, told apart by the place of the first separator. Kept out of
// line: the common form's reading then saves no registers for these loops.
[[gnu::noinline]] bool read_other_forms(std::string_view run, HardwareAddress& address) {
  if (run[1] == ':' || run[2] == ':') {
    return read_short_groups(run, address);
  }
  if (run[4] == '.' || run[4] == '-') {
    return read_even_groups<4>(run, run[4], address);
  }
  return run[6] == '-' && read_even_groups<6>(run, '-', address);
}

}  // namespace

bool parse_address_run(std::string_view run, HardwareAddress& address) {
  if (run.size() < kShortestAddressRun || run.size() > kLongestAddressRun) {
    return false;
  }
  if (run.size() == kLongestAddressRun && (run[2] == ':' || run[2] == '-')) {
#if CALLSIGN_ARP_SSE2
    return read_six_pairs(run, run[2], address);
#else
    return read_even_groups<2>(run, run[2], address);
#endif
  }
  return read_other_forms(run, address);
}

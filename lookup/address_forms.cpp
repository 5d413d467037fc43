#include "lookup/address_forms.h"

#include <array>
#include <cstdint>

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

}  // namespace

bool parse_address_run(std::string_view run, HardwareAddress& address) {
  if (run.size() < kShortestAddressRun || run.size() > kLongestAddressRun) {
    return false;
  }
  // The length and the place of the first separator tell the form apart.
  if (run.size() == kLongestAddressRun && (run[2] == ':' || run[2] == '-')) {
    return read_even_groups<2>(run, run[2], address);
  }
  if (run[1] == ':' || run[2] == ':') {
    return read_short_groups(run, address);
  }
  if (run[4] == '.' || run[4] == '-') {
    return read_even_groups<4>(run, run[4], address);
  }
  return run[6] == '-' && read_even_groups<6>(run, '-', address);
}

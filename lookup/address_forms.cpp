#include "lookup/address_forms.h"

#include <array>
#include <cstdint>

namespace {

constexpr int kNotHex = -1;

constexpr std::array<int, 256> make_hex_values() {
  std::array<int, 256> values{};
  values.fill(kNotHex);
  for (int digit = 0; digit < 16; ++digit) {
    values[static_cast<unsigned char>("0123456789abcdef"[digit])] = digit;
    values[static_cast<unsigned char>("0123456789ABCDEF"[digit])] = digit;
  }
  return values;
}

constexpr std::array<int, 256> kHexValue = make_hex_values();

constexpr int hex_value(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

static_assert(hex_value('F') == 15 && hex_value('g') == kNotHex && hex_value(':') == kNotHex);

// Groups of the same number of digits (2, 4 or 6), each two digits a byte, joined by one
// separator: the forms whose every separator has a fixed place.
template <std::size_t digits>
bool read_even_groups(std::string_view run, char separator, HardwareAddress& address) {
  constexpr std::size_t groups = 2 * std::tuple_size_v<HardwareAddress> / digits;
  if (run.size() != groups * (digits + 1) - 1) {
    return false;
  }
  std::size_t byte = 0;
  for (std::size_t group = 0; group < groups; ++group) {
    const std::size_t first = group * (digits + 1);
    if (group > 0 && run[first - 1] != separator) {
      return false;
    }
    for (std::size_t d = first; d < first + digits; d += 2) {
      const int high = hex_value(run[d]);
      const int low = hex_value(run[d + 1]);
      if (high == kNotHex || low == kNotHex) {
        return false;
      }
      address[byte++] = static_cast<std::uint8_t>(high << 4 | low);
    }
  }
  return true;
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
      value = value << 4 | static_cast<unsigned>(hex_value(run[at]));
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
  // The place of the first separator tells the form apart.
  if (run[2] == ':' || run[1] == ':') {
    return read_short_groups(run, address);
  }
  if (run[2] == '-') {
    return read_even_groups<2>(run, '-', address);
  }
  if (run[4] == '.' || run[4] == '-') {
    return read_even_groups<4>(run, run[4], address);
  }
  return run[6] == '-' && read_even_groups<6>(run, '-', address);
}

#include "lookup/address_forms.h"

#include <array>
#include <cstdint>

namespace {

constexpr int kNotHex = -1;

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return kNotHex;
}

constexpr bool is_separator(char c) { return c == ':' || c == '-' || c == '.'; }

static_assert(hex_value('F') == 15 && hex_value('g') == kNotHex && hex_value(':') == kNotHex);

// A run cut at its separators: how many groups and how long each is.
struct Groups {
  char separator = '\0';
  std::size_t count = 0;
  std::array<std::size_t, 6> lengths{};
};

// False when the run holds other bytes, mixes separators or has more than six groups.
bool split_groups(std::string_view run, Groups& groups) {
  groups.count = 1;
  for (const char c : run) {
    if (!is_separator(c)) {
      if (hex_value(c) == kNotHex) {
        return false;
      }
      ++groups.lengths[groups.count - 1];
      continue;
    }
    if ((groups.separator != '\0' && c != groups.separator) || groups.count == 6) {
      return false;
    }
    groups.separator = c;
    ++groups.count;
  }
  return true;
}

bool all_lengths(const Groups& groups, std::size_t low, std::size_t high) {
  for (std::size_t i = 0; i < groups.count; ++i) {
    if (groups.lengths[i] < low || groups.lengths[i] > high) {
      return false;
    }
  }
  return true;
}

bool is_known_form(const Groups& groups) {
  switch (groups.separator) {
    case ':':
      return groups.count == 6 && all_lengths(groups, 1, 2);
    case '-':
      return (groups.count == 6 && all_lengths(groups, 2, 2)) ||
             (groups.count == 3 && all_lengths(groups, 4, 4)) ||
             (groups.count == 2 && all_lengths(groups, 6, 6));
    case '.':
      return groups.count == 3 && all_lengths(groups, 4, 4);
    default:
      return false;
  }
}

}  // namespace

bool is_address_run_byte(char c) { return hex_value(c) != kNotHex || is_separator(c); }

bool parse_address_run(std::string_view run, HardwareAddress& address) {
  Groups groups;
  if (run.size() > kLongestAddressRun || !split_groups(run, groups) || !is_known_form(groups)) {
    return false;
  }
  // Each group's digits, right-aligned, fill the address's bytes in order: a group of one
  // digit stands for its byte's low half, longer groups for several whole bytes.
  std::size_t byte = 0;
  std::size_t at = 0;
  for (std::size_t g = 0; g < groups.count; ++g) {
    const std::size_t length = groups.lengths[g];
    const std::size_t bytes = (length + 1) / 2;
    for (std::size_t b = 0; b < bytes; ++b) {
      unsigned value = 0;
      const std::size_t digits = b == 0 && length % 2 == 1 ? 1 : 2;
      for (std::size_t d = 0; d < digits; ++d) {
        value = value << 4 | static_cast<unsigned>(hex_value(run[at++]));
      }
      address[byte++] = static_cast<std::uint8_t>(value);
    }
    ++at;  // the separator
  }
  return byte == address.size();
}

#include "batch/ipv4_address.h"

#include <cstddef>

#include "text/ascii.h"

namespace {

bool is_octet(std::string_view number) {
  if (number.empty() || number.size() > 3 || (number.size() > 1 && number[0] == '0')) {
    return false;
  }
  unsigned value = 0;
  for (const char c : number) {
    if (!is_ascii_digit(c)) {
      return false;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 255;
}

}  // namespace

bool is_dotted_decimal_ipv4(std::string_view text) {
  for (int number = 0; number < 4; ++number) {
    const std::size_t dot = text.find('.');
    if ((number < 3) != (dot != std::string_view::npos) || !is_octet(text.substr(0, dot))) {
      return false;
    }
    text.remove_prefix(number < 3 ? dot + 1 : text.size());
  }
  return true;
}

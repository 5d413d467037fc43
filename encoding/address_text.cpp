#include "encoding/address_text.h"

#include <tuple>

namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

constexpr bool is_upper(AddressStyle style) {
  return style == AddressStyle::kUpperColons || style == AddressStyle::kUpperHyphens;
}

constexpr char separator_of(AddressStyle style) {
  switch (style) {
    case AddressStyle::kHyphens:
    case AddressStyle::kUpperHyphens:
      return '-';
    case AddressStyle::kDottedWords:
      return '.';
    case AddressStyle::kColons:
    case AddressStyle::kUpperColons:
      break;
  }
  return ':';
}

}  // namespace

std::size_t write_hardware_address(const HardwareAddress& address, AddressStyle style, char* text) {
  const char* const digits = is_upper(style) ? kUpperDigits : kLowerDigits;
  const bool words = style == AddressStyle::kDottedWords;  // a separator between byte pairs
  const char separator = separator_of(style);
  char* at = text;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i > 0 && (!words || i % 2 == 0)) {
      *at++ = separator;
    }
    *at++ = digits[address[i] >> 4];
    *at++ = digits[address[i] & 0xF];
  }
  return static_cast<std::size_t>(at - text);
}

static_assert(std::tuple_size_v<AddressText> == kAddressTextLength + 1,
              "the longest text, and its terminator");

AddressText format_hardware_address(const HardwareAddress& address) {
  AddressText text{};
  text[write_hardware_address(address, AddressStyle::kColons, text.data())] = '\0';
  return text;
}

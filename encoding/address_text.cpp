/*
 * Writes each address byte as two digits, high half first, with the separator before every byte
 * but the first.
 */
#include "encoding/address_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

AddressText format_hardware_address(const HardwareAddress& address, char separator) {
  AddressText text{};
  char* at = text.data();
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i > 0) {
      *at++ = separator;
    }
    *at++ = kHexDigits[address[i] >> 4];
    *at++ = kHexDigits[address[i] & 0xF];
  }
  *at = '\0';
  return text;
}

#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "encoding/hardware_address.h"
#include "text/ascii.h"

// The ways ARP tables write a hardware address, each read only as a whole run of the bytes
// that addresses are written with (hexadecimal digits of either case, ':', '-' and '.'):
//   8e:68:2c:30:34:00  8e-68-2c-30-34-00   six groups of two digits, all ':' or all '-'
//   8e:68:2c:30:34:0                       six groups of one or two digits joined by ':' (BSD)
//   8e68.2c30.3400     8e68-2c30-3400      three groups of four digits, '.' (Cisco) or '-' (Huawei)
//   8e682c-303400                          two groups of six digits joined by '-' (HP)
// So an IPv6 address, a longer run of hexadecimal digits or a run with mixed separators is no
// address.

constexpr std::size_t kShortestAddressRun = 11;  // 8:6:2:3:3:0
constexpr std::size_t kLongestAddressRun = 17;

// One look-up a byte: the scan for runs looks at many bytes.
constexpr std::array<bool, 256> make_address_run_bytes() {
  std::array<bool, 256> bytes{};
  for (std::size_t c = 0; c < bytes.size(); ++c) {
    const char character = static_cast<char>(c);
    bytes[c] =
        is_ascii_hex_digit(character) || character == ':' || character == '-' || character == '.';
  }
  return bytes;
}

inline constexpr std::array<bool, 256> kAddressRunByte = make_address_run_bytes();

static_assert(kAddressRunByte['.'] && kAddressRunByte['F'] && !kAddressRunByte['g']);

constexpr bool is_address_run_byte(char c) {
  return kAddressRunByte[static_cast<unsigned char>(c)];
}

// Reads a whole run as an address; false when it is none of the forms above.
bool parse_address_run(std::string_view run, HardwareAddress& address);

#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "encoding/hardware_address.h"

// A hardware address as it is typed into an ARP command: bytes 0 to 5 in order, each as two
// hexadecimal digits, in the style the reader takes. One writer serves them all.
enum class AddressStyle : unsigned char {
  kColons,        // 9c:60:37:2e:5a:58
  kHyphens,       // 9c-60-37-2e-5a-58, as Windows' own documentation writes it
  kUpperColons,   // 9C:60:37:2E:5A:58
  kUpperHyphens,  // 9C-60-37-2E-5A-58
  kDottedWords,   // 9c60.372e.5a58
};

// The longest, and the length of all but kDottedWords.
constexpr std::size_t kAddressTextLength = 17;

// Writes `address` into `text` (kAddressTextLength bytes of room), unterminated; returns the
// length.
std::size_t write_hardware_address(const HardwareAddress& address, AddressStyle style, char* text);

inline void append_hardware_address(const HardwareAddress& address, AddressStyle style,
                                    std::string& out) {
  char text[kAddressTextLength];
  out.append(text, write_hardware_address(address, style, text));
}

// The address with colons, terminated: "9c:60:37:2e:5a:58".
using AddressText = std::array<char, kAddressTextLength + 1>;
AddressText format_hardware_address(const HardwareAddress& address);

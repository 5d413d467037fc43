#pragma once

#include <array>
#include <cstddef>

#include "encoding/hardware_address.h"

// A hardware address as it is typed into an ARP command: bytes 0 to 5 in order, each as two
// lower-case hexadecimal digits, joined by one separator, 17 characters and a terminator:
// "9c:60:37:2e:5a:58", or with '-' "9c-60-37-2e-5a-58" as Windows' own documentation writes it.
constexpr std::size_t kAddressTextLength = 17;
using AddressText = std::array<char, kAddressTextLength + 1>;

AddressText format_hardware_address(const HardwareAddress& address, char separator = ':');

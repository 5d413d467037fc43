#pragma once

#include <cstddef>
#include <string_view>

#include "encoding/hardware_address.h"

// The ways ARP tables write a hardware address, each read only as a whole run of the bytes
// that addresses are written with (hexadecimal digits of either case, ':', '-' and '.'):
//   8e:68:2c:30:34:00  8e-68-2c-30-34-00   six groups of two digits, all ':' or all '-'
//   8e:68:2c:30:34:0                       six groups of one or two digits joined by ':' (BSD)
//   8e68.2c30.3400     8e68-2c30-3400      three groups of four digits, '.' (Cisco) or '-' (Huawei)
//   8e682c-303400                          two groups of six digits joined by '-' (HP)
// So an IPv6 address, a longer run of hexadecimal digits or a run with mixed separators is no
// address.

constexpr std::size_t kLongestAddressRun = 17;

bool is_address_run_byte(char c);

// Reads a whole run as an address; false when it is none of the forms above.
bool parse_address_run(std::string_view run, HardwareAddress& address);

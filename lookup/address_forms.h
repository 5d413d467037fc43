#pragma once

#include <cstddef>
#include <string_view>

#include "encoding/hardware_address.h"
#include "lookup/byte_classes.h"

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

// Whether a run that begins with `start` may be an address, as far as its first four bytes
// tell: the one form with dots has four hex digits before its first, so a dot among the
// second to fourth bytes, as every IPv4 address has, rules the run out however it goes on.
// Fewer than four bytes rule nothing out.
constexpr bool may_start_address(std::string_view start) {
  return start.size() < 4 || (start[1] != '.' && start[2] != '.' && start[3] != '.');
}

static_assert(may_start_address("8e68.2c30.3400") && !may_start_address("10.44.0.1") &&
              !may_start_address("1.2.3.4") && !may_start_address("192.168.0.1") &&
              may_start_address("1.2"));

// Reads a whole run as an address; false when it is none of the forms above.
bool parse_address_run(std::string_view run, HardwareAddress& address);

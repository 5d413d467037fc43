#pragma once

#include <array>
#include <cstdint>

#include "encoding/ax25_address.h"

// The six-byte hardware address of a static ARP entry for one station and radio port:
//   bytes 0-1  callsign characters 1-2 as their shifted codes, all 8 bits
//   bytes 2-5  callsign characters 3-6: bits 7-2 the character's 6-bit code (its position in
//              kCallsignAlphabet, 37 for any other byte), bit 1 one bit of the SSID, bit 0 one
//              bit of the port index; byte 2+k carries SSID bit k and port bit k
// The broadcast callsign QST, whatever its SSID and port, is all ones: ff:ff:ff:ff:ff:ff.
using HardwareAddress = std::array<std::uint8_t, 6>;

// Fills every byte of `address` from an address field and a zero-based radio-port index. Only
// the low four bits of the port index and of the SSID reach the address.
void map_hardware_address(const Ax25Address& field, std::int32_t port_index,
                          HardwareAddress& address);

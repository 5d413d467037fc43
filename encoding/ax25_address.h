#pragma once

#include <array>
#include <cstdint>

// One station's callsign and SSID as the AX.25 link protocol carries it, seven bytes:
//   bytes 0-5  callsign characters 1-6, each 8-bit code shifted left by one (kept to 8 bits);
//              0x40, a shifted space, where the callsign has no character
//   byte 6     SSID byte: 0x60 (the two reserved bits) OR-ed with the SSID shifted left by one;
//              an SSID of 0-15 occupies bits 1-4
using Ax25Address = std::array<std::uint8_t, 7>;

// Fills every byte of `field` from a terminated callsign text such as "X1Y-7". Letters and
// digits among the first six positions keep their position; any other character leaves a
// space there. A dash within the first seven positions ends the callsign and the decimal
// number after it is the SSID (none gives 0). A seventh letter or digit is ignored. Any text
// yields a field: empty text gives 40 40 40 40 40 40 60.
void encode_callsign(const char* callsign_text, Ax25Address& field);

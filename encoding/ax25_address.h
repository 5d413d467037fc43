#pragma once

#include <array>
#include <cstdint>

// One station's callsign and SSID as the AX.25 link protocol carries it, seven bytes:
//   bytes 0-5  callsign characters 1-6, each 8-bit code shifted left by one (kept to 8 bits);
//              0x40, a shifted space, where the callsign has no character
//   byte 6     SSID byte: 0x60 (the two reserved bits) OR-ed with the SSID shifted left by one;
//              an SSID of 0-15 occupies bits 1-4
using Ax25Address = std::array<std::uint8_t, 7>;

// One station's callsign and SSID, as a checked list gives them or a text is read, before they
// become a field: the one entry that every way of giving a callsign goes through.
//   characters  callsign positions 1-6: a letter or digit, or a space where there is none
//   ssid        the SSID's number, its low 32 bits; only its low 4 bits reach an address
struct Callsign {
  std::array<char, 6> characters;
  std::uint32_t ssid;
};

// Fills every byte of `field` from a callsign: each character shifted (a space for any byte
// that is no letter or digit), and the SSID shifted into 0x60, kept to 8 bits.
void encode_callsign_entry(const Callsign& callsign, Ax25Address& field);

// Reads a terminated callsign text such as "X1Y-7" the lenient way described below.
Callsign read_callsign_text(const char* callsign_text);

// Fills every byte of `field` from a terminated callsign text such as "X1Y-7". Letters and
// digits among the first six positions keep their position; any other character leaves a
// space there. A dash within the first seven positions ends the callsign and the decimal
// number after it is the SSID (none gives 0). A seventh letter or digit is ignored. Any text
// yields a field: empty text gives 40 40 40 40 40 40 60.
void encode_callsign(const char* callsign_text, Ax25Address& field);

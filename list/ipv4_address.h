#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An IPv4 address in dotted decimal as ARP commands take it: four numbers from 0 to 255 joined
// by '.', each without a sign or a leading zero ("44.131.91.2", "0.0.0.0").
struct Ipv4Reading {
  enum class Fault { kNone, kNotDottedDecimal, kLeadingZero, kAboveMaximum };
  Fault fault = Fault::kNotDottedDecimal;
  std::uint32_t address = 0;  // the first number in the high byte, when there is no fault
  std::string_view part;      // the number at fault, for kLeadingZero and kAboveMaximum
};

Ipv4Reading read_ipv4(std::string_view text);

// What is wrong with a reading that has a fault, to follow "IP address ": "is not an IPv4
// address in dotted decimal", "part 091 has a leading zero", "part 256 is above 255".
std::string ipv4_fault_text(const Ipv4Reading& reading);

// What kind of address `address` is when it belongs to no station, whatever the net: "a 'this
// network' address" (0.0.0.0/8), "a loopback address" (127.0.0.0/8), "a multicast address"
// (224.0.0.0/4), "the limited broadcast address" (255.255.255.255) or "a reserved address"
// (the rest of 240.0.0.0/4); nullptr for any other.
const char* non_station_ipv4_kind(std::uint32_t address);

// The dotted decimal text of `address`, written at `at`; returns the end.
constexpr std::size_t kLongestIpv4Text = 15;
static_assert(kLongestIpv4Text == std::string_view("255.255.255.255").size());
char* write_ipv4(std::uint32_t address, char* at);

// The same text appended to `out`.
inline void append_ipv4(std::uint32_t address, std::string& out) {
  char text[kLongestIpv4Text];  // write_ipv4 writes no terminator
  out.append(text, write_ipv4(address, text));
}

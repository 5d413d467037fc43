#pragma once

#include <string_view>

// True for an IPv4 address in dotted decimal as ARP commands take it: four numbers from 0 to
// 255 joined by '.', each without a sign or a leading zero ("44.131.91.2", "0.0.0.0").
bool is_dotted_decimal_ipv4(std::string_view text);

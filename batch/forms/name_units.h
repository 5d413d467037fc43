#pragma once

#include <string>
#include <string_view>

// An interface name from the command line as the UTF-16 code units Windows names it by: from
// UTF-8 where the command line is UTF-8, from the ANSI code page on Windows. False when the
// bytes are no text in that encoding.
bool name_units(std::string_view name, std::u16string& units);

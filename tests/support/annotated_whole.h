#pragma once

#include <string>
#include <string_view>

// What callsign-arp-lookup must write for `text`, worked out the plain way: the whole text in
// memory, its encoding and form decided from its start, then for a table a line at a time,
// every whole run of hex digits, ':', '-' and '.' split at its separators and tried as an
// address, apart from the lookup's own reading of the forms. The reference for tests of the
// streaming program.
std::string annotated_whole(std::string_view text, bool every_decodable = false);

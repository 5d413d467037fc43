#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What callsign-arp-lookup must write for `text`, worked out the plain way: the whole text in
// memory, its encoding and form decided from its start, then for a table a line at a time,
// every whole run of hex digits, ':', '-' and '.' split at its separators and tried as an
// address, apart from the lookup's own reading of the forms. The reference for tests of the
// streaming program.
std::string annotated_whole(std::string_view text, bool every_decodable = false);

// The same, and the longest names any one line gets. A line's names of kHeldNamesLimit bytes
// or more are no table's: the lookup writes them where that bound is reached, which depends on
// where its reads end, so such a reading is not the lookup's to the byte.
std::string annotated_whole(std::string_view text, bool every_decodable, std::size_t& most_names);

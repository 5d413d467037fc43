#pragma once

#include <string>
#include <string_view>

// A JSON text (`ip -j neigh`, PowerShell's ConvertTo-Json) copied unchanged, but that every
// object member whose value is a string holding exactly the address of a named station (see
// station_rule.h) is followed by a member of its own:
//   "station": {"callsign": "N0CALL", "ssid": 7, "port": 2}
//   "station": {"callsign": "QST", "broadcast": true}
// with the port counted from 1. Where the member stands first on its line, as in indented
// JSON, the new one goes on a line of its own at the same indentation; elsewhere it follows on
// the same line. A text that is not well-formed JSON is returned as it is. A UTF-8 byte order
// mark may begin the text.
std::string annotate_json(std::string_view text, bool every_decodable);

// The blanks JSON allows between its tokens: space, tab, LF and CR.
constexpr bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

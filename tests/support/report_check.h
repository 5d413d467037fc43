#pragma once

#include <string>
#include <string_view>

// What the dialogue prints, and a check of a whole run's report, for the end-to-end tests and
// the dialogue's fuzz target alike.

// `text` with each LF written as CR LF when `crlf`, as the Windows console writes it.
std::string with_line_ends(const std::string& text, bool crlf);

extern const std::string kBanner;
extern const std::string kPrompts;  // the three prompts as they stand when answered at once

// Empty when `out` is a whole run's output with a well-formed report: two lines carrying the
// same 17-character address, and an IP-address word of at most 39 non-blank bytes. Otherwise
// what is wrong.
std::string report_fault(std::string_view out, bool crlf);

#pragma once

#include <cstddef>
#include <string_view>

// PowerShell ends a single-quoted string at ' and at each of its typographic single quotes
// (U+2018-U+201B), which a script file holds in the encoding it was written in: UTF-8 where
// the command line is UTF-8, the ANSI code page on Windows. Returns the length of the quote at
// the front of `text`, or 0 when there is none.
std::size_t powershell_quote_length(std::string_view text);

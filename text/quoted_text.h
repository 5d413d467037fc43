#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A piece of input in a message, in single quotes and safe for any terminal: printable ASCII
// stands as it is; a UTF-8 character beyond ASCII (also a lone UTF-16 surrogate carried as
// WTF-8) is written \uXXXX, or \UXXXXXXXX beyond the first plane; every other byte is \xHH.
// A text longer than `limit` bytes is cut there and "..." follows the closing quote.
constexpr std::size_t kQuotedTextLimit = 80;
std::string quoted_text(std::string_view text, std::size_t limit = kQuotedTextLimit);

// A file name as the programs' messages show it, quoted the way GNU tools quote one (coreutils'
// quotef): as it stands when it holds only characters a shell takes literally; otherwise in
// single quotes, with every control byte and every byte that is not part of a UTF-8 character
// written as $'\ooo' outside them, so that no name can send control sequences to a terminal.
// A name with a single quote and nothing else that a shell sees in double quotes is put in
// double quotes instead: "it's".
std::string quoted_file_name(std::string_view name);

// A word from the command line (an option as written, an option's value) as messages show it:
// quoted as a file name is, but always in quotes, as GNU tools show an option ('--bogus').
std::string quoted_word(std::string_view word);

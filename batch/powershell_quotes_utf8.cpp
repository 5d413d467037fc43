/*
 * Measures the quote at the front of UTF-8 text: one byte for ', three for a typographic one, 0
 * for none.
 */
#include <cstdint>

#include "batch/powershell_quotes.h"

std::size_t powershell_quote_length(std::string_view text) {
  if (text.starts_with('\'')) {
    return 1;
  }
  // U+2018-U+201B: E2 80 98-9B.
  if (text.size() >= 3 && text[0] == '\xE2' && text[1] == '\x80' &&
      static_cast<std::uint8_t>(text[2]) >= 0x98 && static_cast<std::uint8_t>(text[2]) <= 0x9B) {
    return 3;
  }
  return 0;
}

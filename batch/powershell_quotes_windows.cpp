#include <windows.h>

#include <cstdint>

#include "batch/powershell_quotes.h"

std::size_t powershell_quote_length(std::string_view text) {
  if (text.starts_with('\'')) {
    return 1;
  }
  // The single-byte Windows code pages 1250-1258 all have U+201A at 82, U+2018 and U+2019 at
  // 91 and 92; in the others these bytes are not quotes.
  const UINT code_page = GetACP();
  const auto first = text.empty() ? 0 : static_cast<std::uint8_t>(text[0]);
  const bool quote_byte = first == 0x82 || first == 0x91 || first == 0x92;
  return code_page >= 1250 && code_page <= 1258 && quote_byte ? 1 : 0;
}

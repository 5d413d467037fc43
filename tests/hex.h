#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Bytes written as the program prints them: two lower-case hex digits each, joined by `separator`.
template <typename Bytes>
std::string hex_text(const Bytes& bytes, char separator) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", unsigned{byte});
    if (!text.empty()) {
      text += separator;
    }
    text += digits;
  }
  return text;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The UTF-8 character at the front of a text, as messages and the PowerShell form read one.

struct Utf8Character {
  std::uint32_t code_point;
  std::size_t length;  // 0 when the bytes make no character
};

// The code point of a well-formed sequence at the front of `text` and its length. Surrogates
// are allowed, as WTF-8 carries a lone UTF-16 unit; overlong forms and code points beyond
// U+10FFFF are not.
constexpr Utf8Character utf8_character(std::string_view text) {
  if (text.empty()) {
    return {0, 0};
  }
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  if (lead < 0x80) {
    return {lead, 1};
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
  }
  if (length == 0 || text.size() < length) {
    return {0, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) {
      return {0, 0};
    }
    code_point = code_point << 6 | (next & 0x3Fu);
  }
  const bool overlong =
      (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
  if (overlong || code_point > 0x10FFFF) {
    return {0, 0};
  }
  return {code_point, length};
}

constexpr bool is_surrogate(std::uint32_t code_point) {
  return code_point >= 0xD800 && code_point <= 0xDFFF;
}

static_assert(utf8_character("\xC3\x91").code_point == 0xD1);
static_assert(utf8_character("\xE2\x80\x98").code_point == 0x2018);
static_assert(utf8_character("\xF4\x8F\xBF\xBF").code_point == 0x10FFFF);
static_assert(utf8_character("\xF4\x90\x80\x80").length == 0);  // beyond U+10FFFF
static_assert(utf8_character("\xE0\x80\x80").length == 0);      // overlong
static_assert(utf8_character("\xC0\x80").length == 0);          // overlong
static_assert(utf8_character("\xC3").length == 0);              // cut short

#pragma once

// ASCII character classes, written out so that no answer depends on the C locale and any
// byte, including those above 0x7F, is a valid argument. Bytes above 0x7F belong to no class.

constexpr bool is_ascii_space(char c) {
  // The blanks that formatted input skips: space, tab, line feed, vertical tab, form feed, CR.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

constexpr bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool is_ascii_letter_or_digit(char c) {
  return is_ascii_digit(c) || is_ascii_upper(c) || is_ascii_lower(c);
}

constexpr char to_ascii_upper(char c) {
  return is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

static_assert(is_ascii_space('\v') && !is_ascii_space('\0') && !is_ascii_space('\x85'));
static_assert(to_ascii_upper('q') == 'Q' && to_ascii_upper('{') == '{');
static_assert(!is_ascii_letter_or_digit('\xE9') && !is_ascii_letter_or_digit('-'));
static_assert(is_ascii_hex_digit('F') && !is_ascii_hex_digit('g') && !is_ascii_hex_digit(':'));

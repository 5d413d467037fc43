#pragma once

#include <cstdint>

#include "text/ascii.h"

// A decimal number of any length, kept as its value modulo 2^32 (two's complement once
// negated) and whether it is zero. Every low bit is exact however many digits were typed, and
// nothing overflows: callers use only a few low bits and the zero test.
struct DecimalValue {
  std::uint32_t low_bits = 0;
  bool is_zero = true;
};

constexpr DecimalValue append_digit(DecimalValue value, char digit) {
  return {value.low_bits * 10u + static_cast<std::uint32_t>(digit - '0'),
          value.is_zero && digit == '0'};
}

constexpr DecimalValue negated(DecimalValue value) { return {0u - value.low_bits, value.is_zero}; }

// Converts text as C's atoi would, but defined for every input: leading blanks are skipped, one
// optional sign is taken, then digits up to the first non-digit; no digits give zero.
constexpr DecimalValue parse_decimal(const char* text) {
  while (is_ascii_space(*text)) {
    ++text;
  }
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  DecimalValue value;
  while (is_ascii_digit(*text)) {
    value = append_digit(value, *text++);
  }
  return negative ? negated(value) : value;
}

static_assert(parse_decimal(" -1").low_bits == 0xFFFFFFFFu);
static_assert(parse_decimal("4294967299x").low_bits == 3u && !parse_decimal("4294967296").is_zero);
static_assert(parse_decimal("+-5").is_zero);

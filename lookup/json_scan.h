#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lookup/byte_classes.h"
#include "text/ascii.h"

// The JSON lexer's pieces: where a token that starts at a byte ends, looked at without state
// beyond the token's own. Each says whether the token is whole within the piece; a token
// that is not is carried into the next piece by the grammar (json_grammar.h).

// A number's grammar, one state a byte.
enum JsonNumberState : std::uint8_t {
  kAfterMinus,
  kAfterZero,
  kInteger,
  kAfterDot,
  kFraction,
  kAfterE,
  kAfterExponentSign,
  kExponent,
  kNoNumber = 0xFF,  // the byte is no part of the number
};

constexpr bool number_may_end(std::uint8_t state) {
  return state == kAfterZero || state == kInteger || state == kFraction || state == kExponent;
}

// The next state of a number after `c`, or kNoNumber when `c` is no part of it.
constexpr std::uint8_t next_number_state(std::uint8_t state, char c) {
  const bool digit = is_ascii_digit(c);
  switch (state) {
    case kAfterMinus:
      return c == '0' ? kAfterZero : digit ? kInteger : kNoNumber;
    case kAfterZero:
    case kInteger:
      if (digit) {
        return state == kInteger ? kInteger : kNoNumber;
      }
      return c == '.' ? kAfterDot : (c == 'e' || c == 'E') ? kAfterE : kNoNumber;
    case kAfterDot:
    case kFraction:
      if (digit) {
        return kFraction;
      }
      return state == kFraction && (c == 'e' || c == 'E') ? kAfterE : kNoNumber;
    case kAfterE:
      return digit ? kExponent : (c == '+' || c == '-') ? kAfterExponentSign : kNoNumber;
    default:
      return digit ? kExponent : kNoNumber;
  }
}

#if CALLSIGN_ARP_SSE2
// The string stops among the sixteen bytes at `bytes`, a bit a byte; the quotes alone in
// `quotes`.
inline unsigned string_stops(const char* bytes, unsigned& quotes) {
  const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8('"'))));
  return static_cast<unsigned>(_mm_movemask_epi8(sse2_class_mask(sixteen, kStringStopClass)));
}
#endif

// Where the plain run of string content from `at` ends (at a quote, an escape, a control byte
// or the piece's end).
inline std::size_t plain_run_end(std::string_view text, std::size_t at) {
  if (find_in_blocks<true>(text, at, kStringStopClass)) {
    return at;
  }
  while (at < text.size() && !is_string_stop(text[at])) {
    ++at;
  }
  return at;
}

// Where a string whose content starts at `at` closes with its quote, when it is plain (no
// escape, no control byte) and whole within the piece: that quote's index; npos otherwise.
inline std::size_t plain_string_end(std::string_view text, std::size_t at) {
#if CALLSIGN_ARP_SSE2
  // Most strings close within sixteen bytes: the masks tell whether their first stop is the
  // quote, with no byte read again.
  if (at + 16 <= text.size()) {
    unsigned quotes = 0;
    const unsigned stops = string_stops(text.data() + at, quotes);
    if (stops != 0) {
      return (stops & (0u - stops) & quotes) != 0
                 ? at + static_cast<std::size_t>(std::countr_zero(stops))
                 : std::string_view::npos;
    }
    at += 16;
  }
#endif
  const std::size_t end = plain_run_end(text, at);
  return end < text.size() && text[end] == '"' ? end : std::string_view::npos;
}

// The content of the string whose quotes stand at `open` and `close`, both in `text`.
inline std::string_view string_content(std::string_view text, std::size_t open, std::size_t close) {
  return std::string_view(text.data() + open + 1, close - open - 1);
}

// Where a number that starts at `at` with a digit from 1 to 9 ends, when it is a plain
// integer (no fraction, no exponent) that ends within the piece; npos otherwise.
inline std::size_t plain_integer_end(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && is_ascii_digit(text[end])) {
    ++end;
  }
  if (end == text.size() || text[end] == '.' || text[end] == 'e' || text[end] == 'E') {
    return std::string_view::npos;
  }
  return end;
}

// Where the spaces and tabs from `at` end, sixteen bytes at a time as an indentation is often
// that long.
inline std::size_t spaces_end(std::string_view text, std::size_t at) {
  if (at < text.size() && !is_indent_byte(text[at])) {
    return at;  // as at most line ends, between their CR and LF and before them
  }
  if (find_in_blocks<false>(text, at, kIndentClass)) {
    return at;
  }
  while (at < text.size() && is_indent_byte(text[at])) {
    ++at;
  }
  return at;
}

// A string read on a byte at a time: one with an escape, or carried from one piece into the
// next. A key's escapes are decoded, so that "st\u0061tion" is "station" too; a value is kept
// as written, where an escape makes it no address. The first bytes are kept, as far as a key
// or an address can be long.
struct JsonStringScan {
  bool is_key = false;
  bool closed = false;
  std::uint8_t escape = 0;  // 1 after '\', 2-5 while \u has hex digits to come
  std::uint32_t escaped_unit = 0;
  char text[18] = {};
  std::size_t length = 0;  // may pass the room in `text`

  void start(bool key) {
    is_key = key;
    closed = false;
    escape = 0;
    length = 0;
  }
  // The bytes kept; `cut` where the string is longer.
  std::string_view kept() const {
    return std::string_view(text, length < sizeof text ? length : sizeof text);
  }
  bool cut() const { return length > sizeof text; }
  void keep(char c) {
    if (length < sizeof text) {
      text[length] = c;
    }
    ++length;
  }
};

// Where a reading of a piece stopped: at the first byte it did not take (the piece's end, or
// the byte after the token it read), or at the byte it refused.
struct Stop {
  std::size_t at;
  bool refused;
};

// Reads the string on from `at`; `scan.closed` tells whether its closing quote came.
inline Stop read_string_content(JsonStringScan& scan, std::string_view text, std::size_t at) {
  const bool key = scan.is_key;
  for (; at < text.size(); ++at) {
    if (scan.escape == 0) {
      const std::size_t end = plain_run_end(text, at);
      if (scan.length == 0 && at + sizeof scan.text <= text.size()) {
        // A string's start, the common case: copied whole in one move of a fixed size, the
        // bytes past its run left for `length` to disown.
        std::memcpy(scan.text, text.data() + at, sizeof scan.text);
      } else if (scan.length < sizeof scan.text) {
        const std::size_t room = sizeof scan.text - scan.length;
        const std::size_t kept = end - at < room ? end - at : room;
        std::memcpy(scan.text + scan.length, text.data() + at, kept);
      }
      scan.length += end - at;
      at = end;
      if (at == text.size()) {
        break;
      }
    }
    const char c = text[at];
    if (scan.escape == 0) {
      if (c == '"') {
        scan.closed = true;
        return {at + 1, false};
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return {at, true};
      }
      if (c == '\\') {
        scan.escape = 1;
        if (!key) {
          scan.keep(c);
        }
      } else {
        scan.keep(c);
      }
      continue;
    }
    if (!key) {
      scan.keep(c);
    }
    if (scan.escape == 1) {
      if (c == 'u') {
        scan.escape = 2;
        scan.escaped_unit = 0;
        continue;
      }
      const bool simple = c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' ||
                          c == 'r' || c == 't';
      if (!simple) {
        return {at, true};
      }
      scan.escape = 0;
      if (key) {
        scan.keep(c == '"' || c == '\\' || c == '/' ? c : '\x01');
      }
      continue;
    }
    if (!is_ascii_hex_digit(c)) {
      return {at, true};
    }
    const unsigned digit = is_ascii_digit(c) ? static_cast<unsigned>(c - '0')
                                             : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    scan.escaped_unit = scan.escaped_unit << 4 | digit;
    if (++scan.escape == 6) {
      scan.escape = 0;
      if (key) {
        scan.keep(scan.escaped_unit < 0x80 ? static_cast<char>(scan.escaped_unit) : '\x01');
      }
    }
  }
  return {at, false};
}

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/sse2.h"

// The classes of bytes that the lookup scans for. Each is defined once, as ranges of bytes;
// its table (one look-up a byte) and its SSE2 mask (sixteen bytes at a look) are both built
// from that definition, so that the two cannot drift apart.

struct ByteRange {
  std::uint8_t first;
  std::uint8_t last;
  bool either_case = false;  // lower-case letters, which stand for their upper case too
};

template <std::size_t kRanges>
using ByteClass = std::array<ByteRange, kRanges>;

// Unsigned, a byte is within a range where its distance from the first is at most the span.
constexpr bool in_range(std::uint8_t byte, ByteRange range) {
  const auto folded = static_cast<std::uint8_t>(range.either_case ? byte | 0x20 : byte);
  return static_cast<std::uint8_t>(folded - range.first) <= range.last - range.first;
}

template <std::size_t kRanges>
constexpr std::array<bool, 256> make_class_table(const ByteClass<kRanges>& byte_class) {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    for (const ByteRange& range : byte_class) {
      table[c] = table[c] || in_range(static_cast<std::uint8_t>(c), range);
    }
  }
  return table;
}

// The bytes that hardware addresses are written with: hexadecimal digits of either case, ':',
// '-' and '.'.
inline constexpr ByteClass<3> kAddressRunClass = {{{'-', '.'}, {'0', ':'}, {'a', 'f', true}}};
// The bytes that end the plain run of a JSON string: the controls it may not hold, its quote
// and an escape.
inline constexpr ByteClass<3> kStringStopClass = {{{0x00, 0x1F}, {'"', '"'}, {'\\', '\\'}}};
// The blanks that indent a line.
inline constexpr ByteClass<2> kIndentClass = {{{' ', ' '}, {'\t', '\t'}}};
// The end of a line.
inline constexpr ByteClass<1> kLineFeedClass = {{{'\n', '\n'}}};

inline constexpr std::array<bool, 256> kAddressRunByte = make_class_table(kAddressRunClass);
inline constexpr std::array<bool, 256> kStringStopByte = make_class_table(kStringStopClass);
inline constexpr std::array<bool, 256> kIndentByte = make_class_table(kIndentClass);
inline constexpr std::array<bool, 256> kLineFeedByte = make_class_table(kLineFeedClass);

static_assert(kAddressRunByte['.'] && kAddressRunByte['-'] && kAddressRunByte[':'] &&
              kAddressRunByte['0'] && kAddressRunByte['F'] && kAddressRunByte['a'] &&
              !kAddressRunByte['g'] && !kAddressRunByte['G'] && !kAddressRunByte['/'] &&
              !kAddressRunByte[';'] && !kAddressRunByte[',']);
static_assert(kStringStopByte['"'] && kStringStopByte['\\'] && kStringStopByte['\0'] &&
              kStringStopByte[0x1F] && !kStringStopByte[' '] && !kStringStopByte[0x7F] &&
              !kStringStopByte[0xE9]);
static_assert(kIndentByte[' '] && kIndentByte['\t'] && !kIndentByte['\n'] && !kIndentByte['\r']);
static_assert(kLineFeedByte['\n'] && !kLineFeedByte['\r']);

constexpr bool is_address_run_byte(char c) {
  return kAddressRunByte[static_cast<unsigned char>(c)];
}
constexpr bool is_string_stop(char c) { return kStringStopByte[static_cast<unsigned char>(c)]; }
constexpr bool is_indent_byte(char c) { return kIndentByte[static_cast<unsigned char>(c)]; }

// The bytes of a class among the sixteen at `bytes`, a bit a byte (bit 0 the first), one at a
// time from the table: the twin of the SSE2 mask below, and what the tests hold it to.
inline unsigned class_bits_from_table(const std::array<bool, 256>& table, const char* bytes) {
  unsigned bits = 0;
  for (unsigned lane = 0; lane < 16; ++lane) {
    bits |= unsigned{table[static_cast<unsigned char>(bytes[lane])]} << lane;
  }
  return bits;
}

#if CALLSIGN_ARP_SSE2
// Unsigned, a distance is its own minimum with the span just where it is within it.
inline __m128i sse2_within(__m128i distances, std::uint8_t span) {
  return _mm_cmpeq_epi8(_mm_min_epu8(distances, _mm_set1_epi8(static_cast<char>(span))), distances);
}

// The bytes of `bytes` within `range`, 0xFF each, else 0.
inline __m128i sse2_in_range(__m128i bytes, ByteRange range) {
  if (range.first == range.last && !range.either_case) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(range.first)));
  }
  const __m128i folded = range.either_case ? _mm_or_si128(bytes, _mm_set1_epi8(0x20)) : bytes;
  return sse2_within(_mm_sub_epi8(folded, _mm_set1_epi8(static_cast<char>(range.first))),
                     static_cast<std::uint8_t>(range.last - range.first));
}

// The bytes of the class among `bytes`, 0xFF each, else 0.
template <std::size_t kRanges>
inline __m128i sse2_class_mask(__m128i bytes, const ByteClass<kRanges>& byte_class) {
  __m128i mask = sse2_in_range(bytes, byte_class[0]);
  for (std::size_t i = 1; i < kRanges; ++i) {
    mask = _mm_or_si128(mask, sse2_in_range(bytes, byte_class[i]));
  }
  return mask;
}

// The same as bits, bit 0 the first of the sixteen bytes at `bytes`.
template <std::size_t kRanges>
inline unsigned sse2_class_bits(const char* bytes, const ByteClass<kRanges>& byte_class) {
  const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<unsigned>(_mm_movemask_epi8(sse2_class_mask(sixteen, byte_class)));
}
#endif

// Looks sixteen bytes at a time, in the whole blocks of `text` from `at`, for the first byte
// of `byte_class` (of those not of it, where kOfClass is false). Returns true with `at` at that
// byte; else false with `at` past the blocks looked at, from where the caller looks on a byte
// at a time (at every byte, where SSE2 is not there).
template <bool kOfClass, std::size_t kRanges>
inline bool find_in_blocks(std::string_view text, std::size_t& at,
                           const ByteClass<kRanges>& byte_class) {
#if CALLSIGN_ARP_SSE2
  for (; at + 16 <= text.size(); at += 16) {
    const unsigned bits = sse2_class_bits(text.data() + at, byte_class);
    const unsigned found = kOfClass ? bits : ~bits & 0xFFFFu;
    if (found != 0) {
      at += static_cast<std::size_t>(std::countr_zero(found));
      return true;
    }
  }
#else
  static_cast<void>(text);
  static_cast<void>(at);
  static_cast<void>(byte_class);
#endif
  return false;
}

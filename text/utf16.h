#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/byte_order_marks.h"

// UTF-16 text, as Windows PowerShell 5.1 and Notepad write files (UTF-16LE; UTF-16BE too), read
// as 8-bit text and written back exactly. The 8-bit form is UTF-8, extended as WTF-8 is so that a
// lone surrogate code unit keeps its place too: whatever the UTF-16LE text holds comes back as it
// was, with any ASCII added in between. Both directions stream, in pieces of any size.

enum class ByteOrder { kLittleEndian, kBigEndian };

// What a text's first bytes tell: UTF-16 in `order`, after its two-byte mark; no UTF-16 mark;
// or, while fewer than two bytes have come and more may, not yet.
enum class Utf16Mark { kUndecided, kFound, kNone };

constexpr Utf16Mark read_utf16_mark(std::string_view start, bool at_end, ByteOrder& order) {
  if (start.size() < kUtf16LeByteOrderMark.size() && !at_end) {
    return Utf16Mark::kUndecided;
  }
  if (start.starts_with(kUtf16LeByteOrderMark) || start.starts_with(kUtf16BeByteOrderMark)) {
    order =
        start.starts_with(kUtf16LeByteOrderMark) ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian;
    return Utf16Mark::kFound;
  }
  return Utf16Mark::kNone;
}

struct Utf16Decoder {
  ByteOrder order = ByteOrder::kLittleEndian;
  int odd_byte = -1;                 // the first byte of a code unit not yet complete
  std::uint32_t high_surrogate = 0;  // a high surrogate waiting for its low half, or 0
};

// Appends the 8-bit form of the UTF-16 `bytes` to `text`.
void decode_utf16(Utf16Decoder& decoder, std::string_view bytes, std::string& text);
// At the end: appends a high surrogate still waiting, and returns a byte left over by an odd
// length, or -1 (it has no 8-bit form and is written back as it came).
int finish_utf16(Utf16Decoder& decoder, std::string& text);

struct Utf16Encoder {
  ByteOrder order = ByteOrder::kLittleEndian;
  std::uint32_t code_point = 0;
  int bytes_missing = 0;  // continuation bytes still to come for `code_point`
};

// Appends the UTF-16 form of the 8-bit `text` to `bytes`.
void encode_utf16(Utf16Encoder& encoder, std::string_view text, std::string& bytes);

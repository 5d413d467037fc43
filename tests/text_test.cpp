// UTF-16 read as 8-bit text and written back: every code unit comes back byte for byte, in
// either byte order, whatever the pieces, the ASCII runs taken four units at a time included.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf16.h"

namespace {

using namespace std::string_literals;

// Code units as UTF-16 bytes in `order`.
std::string units(std::initializer_list<unsigned> values, ByteOrder order) {
  std::string bytes;
  for (const unsigned unit : values) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += order == ByteOrder::kLittleEndian ? low : high;
    bytes += order == ByteOrder::kLittleEndian ? high : low;
  }
  return bytes;
}

TEST(Utf16, CodeUnitsComeBackByteForByte) {
  const struct {
    const char* name;
    std::initializer_list<unsigned> units;
    std::string utf8;
  } cases[] = {
      {"ascii_runs", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, "abcdefghi"},
      {"u0080",
       {'a', 0x80, 'b'},
       "a\xC2\x80"
       "b"},
      {"u0800", {0x800}, "\xE0\xA0\x80"},
      {"u0414_among_ascii", {'x', 'y', 'z', 0x414, 'w', 'v', 'u', 't'}, "xyz\xD0\x94wvut"},
      {"surrogate_pair", {0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
      {"lone_high_before_another_unit",
       {0xD800, 'A'},
       "\xED\xA0\x80"
       "A"},
      {"lone_low",
       {'A', 0xDC00, 'B', 'C', 'D', 'E'},
       "A\xED\xB0\x80"
       "BCDE"},
      {"nul_and_7f", {0, 0x7F, 0xFF, 0x100}, "\0\x7F\xC3\xBF\xC4\x80"s},
  };
  for (const ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    for (const auto& c : cases) {
      const std::string bytes = units(c.units, order) + "x";  // an odd last byte
      for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
        Utf16Decoder decoder;
        decoder.order = order;
        std::string text;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
          decode_utf16(decoder, std::string_view(bytes).substr(at, piece), text);
        }
        EXPECT_EQ(finish_utf16(decoder, text), 'x') << c.name;
        EXPECT_EQ(text, c.utf8) << c.name << ", pieces of " << piece;
        Utf16Encoder encoder;
        encoder.order = order;
        std::string back;
        for (std::size_t at = 0; at < text.size(); at += piece) {
          encode_utf16(encoder, std::string_view(text).substr(at, piece), back);
        }
        EXPECT_EQ(back + "x", bytes) << c.name << ", pieces of " << piece;
      }
    }
  }
}

}  // namespace

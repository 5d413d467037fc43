// UTF-16 read as 8-bit text and written back: every code unit comes back byte for byte, in
// either byte order, whatever the pieces, the ASCII runs taken four units at a time included.
// The front of every input: its mark told apart from its text, wherever the reads end.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/input_text.h"
#include "text/quoted_text.h"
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

// Long ASCII runs are taken many units at a look: one unit of any value of either byte, at
// every place (every lane of every look) in a run longer than any look, comes back whole, and
// where it is no ASCII it stops the look there.
TEST(Utf16, ALongRunStopsAtTheOneUnitThatIsNoAscii) {
  constexpr std::size_t kLength = 70;
  std::vector<unsigned> odd_ones;
  for (unsigned byte = 0; byte < 256; ++byte) {
    odd_ones.push_back(byte);  // every low byte, the high one 0
    if (byte != 0) {
      odd_ones.push_back(byte << 8 | 'A');  // every high byte
    }
  }
  for (const ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    for (const unsigned odd_one : odd_ones) {
      // A lone surrogate has the same three bytes as any other unit from U+0800 up.
      const std::string odd_utf8 =
          odd_one < 0x80    ? std::string(1, static_cast<char>(odd_one))
          : odd_one < 0x800 ? std::string{static_cast<char>(0xC0 | odd_one >> 6),
                                          static_cast<char>(0x80 | (odd_one & 0x3F))}
                            : std::string{static_cast<char>(0xE0 | odd_one >> 12),
                                          static_cast<char>(0x80 | (odd_one >> 6 & 0x3F)),
                                          static_cast<char>(0x80 | (odd_one & 0x3F))};
      for (std::size_t place = 0; place < kLength; ++place) {
        std::string bytes;
        std::string expected;
        for (std::size_t i = 0; i < kLength; ++i) {
          const char ascii = static_cast<char>('!' + i % 90);
          bytes += units({i == place ? odd_one : static_cast<unsigned char>(ascii)}, order);
          expected += i == place ? odd_utf8 : std::string(1, ascii);
        }
        Utf16Decoder decoder;
        decoder.order = order;
        std::string text;
        decode_utf16(decoder, bytes, text);
        ASSERT_EQ(finish_utf16(decoder, text), -1);
        ASSERT_EQ(text, expected) << std::hex << odd_one << " at " << std::dec << place;
        Utf16Encoder encoder;
        encoder.order = order;
        std::string back;
        encode_utf16(encoder, text, back);
        ASSERT_EQ(back, bytes) << std::hex << odd_one << " at " << std::dec << place;
      }
    }
  }
}

}  // namespace

namespace {

// A piece of input in a message shows every byte that is no printable character, and no more
// than its limit.
TEST(QuotedText, ShowsWhatEveryByteIs) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"N0CALL", "'N0CALL'"},
      {"N0CALL\xC0\x80", "'N0CALL\\xC0\\x80'"},  // an overlong NUL
      {"\xC3\xC3", "'\\xC3\\xC3'"},
      {"\xE0\x80\x80", "'\\xE0\\x80\\x80'"},
      {"\xF0\x80\x80\x80", "'\\xF0\\x80\\x80\\x80'"},
      {"\xF4\x90\x80\x80", "'\\xF4\\x90\\x80\\x80'"},  // beyond U+10FFFF
      {"\xEF\xBF\xBF", "'\\uFFFF'"},
      {"\xF4\x8F\xBF\xBF", "'\\U0010FFFF'"},
      {"\xC3\xA9\x7F\x1B", "'\\u00E9\\x7F\\x1B'"},
      {std::string(80, 'A'), "'" + std::string(80, 'A') + "'"},
      {std::string(81, 'A'), "'" + std::string(80, 'A') + "'..."},
      // Cut inside a character: the bytes before the cut are shown as bytes, none after it.
      {std::string(78, 'A') + "\xE2\x82\xAC", "'" + std::string(78, 'A') + "\\xE2\\x82'..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoted_text(c.text), c.shown);
  }
}

// File names as GNU tools quote them; words from the command line are quoted always.
TEST(QuotedText, FileNamesAndWordsAreQuotedAsGnuToolsQuoteThem) {
  const struct {
    std::string name;
    std::string as_file;
    std::string as_word;
  } cases[] = {
      {"net.txt", "net.txt", "'net.txt'"},
      {"a^b", "a^b", "'a^b'"},
      {"a~x=y#z", "a~x=y#z", "'a~x=y#z'"},
      {"~x", "'~x'", "'~x'"},
      {"=x", "'=x'", "'=x'"},
      {"", "''", "''"},
      {"a b", "'a b'", "'a b'"},
      {"it's", "\"it's\"", "\"it's\""},
      {"it's!", "'it'\\''s!'", "'it'\\''s!'"},
      {"it's\n", "'it'\\''s'$'\\n'", "'it'\\''s'$'\\n'"},
      {"a\vb", "'a'$'\\v''b'", "'a'$'\\v''b'"},
      {"\x1b[2J", "$'\\033''[2J'", "$'\\033''[2J'"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "'caf\xC3\xA9'"},
      {"a\xC2\x85", "'a'$'\\302\\205'", "'a'$'\\302\\205'"},  // a C1 control
      // The last C1 control is escaped; the first printable character past them stands.
      {"a\xC2\x9F", "'a'$'\\302\\237'", "'a'$'\\302\\237'"},
      {"a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b",
       "'a\xC2\xA0"
       "b'"},
      {"a\xED\xB0\x80", "'a'$'\\355\\260\\200'", "'a'$'\\355\\260\\200'"},  // a lone low surrogate
      {"a\xFF", "'a'$'\\377'", "'a'$'\\377'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoted_file_name(c.name), c.as_file) << c.name;
    EXPECT_EQ(quoted_word(c.name), c.as_word) << c.name;
  }
}

struct ReadInput {
  std::string marks;  // every mark handed on, joined
  std::string text;
  int odd_byte = -1;
  bool operator==(const ReadInput&) const = default;
};

void PrintTo(const ReadInput& read, std::ostream* out) {
  *out << testing::PrintToString(read.marks) << ", " << testing::PrintToString(read.text) << ", "
       << read.odd_byte;
}

ReadInput read_input(std::string_view bytes, std::size_t piece) {
  InputText input;
  ReadInput read;
  std::string buffer;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const InputPiece given = read_input_piece(input, bytes.substr(at, piece), buffer);
    read.marks += given.mark;
    read.text += given.text;
  }
  const InputEnd end = finish_input(input, buffer);
  read.marks += end.piece.mark;
  read.text += end.piece.text;
  read.odd_byte = end.odd_byte;
  return read;
}

TEST(InputText, TellsTheMarkApartFromTheTextWhereverTheReadsEnd) {
  const struct {
    const char* name;
    std::string bytes;
    ReadInput read;
  } cases[] = {
      {"empty", "", {"", "", -1}},
      {"no_mark", "ab", {"", "ab", -1}},
      {"start_of_utf8_mark_alone", "\xEF", {"", "\xEF", -1}},
      {"two_bytes_of_utf8_mark", "\xEF\xBB", {"", "\xEF\xBB", -1}},
      {"two_bytes_of_utf8_mark_then_more", "\xEF\xBBx", {"", "\xEF\xBBx", -1}},
      {"utf8_mark", "\xEF\xBB\xBFN0CALL", {"\xEF\xBB\xBF", "N0CALL", -1}},
      {"utf8_mark_twice", "\xEF\xBB\xBF\xEF\xBB\xBF", {"\xEF\xBB\xBF", "\xEF\xBB\xBF", -1}},
      {"utf8_mark_alone", "\xEF\xBB\xBF", {"\xEF\xBB\xBF", "", -1}},
      {"utf8_mark_later", "a\xEF\xBB\xBF", {"", "a\xEF\xBB\xBF", -1}},
      {"utf16le",
       "\xFF\xFE"
       "a\0\x14\x04"s,
       {"\xFF\xFE", "a\xD0\x94", -1}},
      {"utf16be",
       "\xFE\xFF"
       "\0a\x04\x14"s,
       {"\xFE\xFF", "a\xD0\x94", -1}},
      {"utf16le_mark_alone", "\xFF\xFE", {"\xFF\xFE", "", -1}},
      {"utf16le_odd_length",
       "\xFF\xFE"
       "a\0b"s,
       {"\xFF\xFE", "a", 'b'}},
      {"utf16le_odd_length_ending_in_nul",
       "\xFF\xFE"
       "a\0\0"s,
       {"\xFF\xFE", "a", 0}},
      {"utf16le_utf8_mark_inside", "\xFF\xFE\xFF\xFE", {"\xFF\xFE", "\xEF\xBB\xBF", -1}},
      {"utf16le_surrogate_pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, {"\xFF\xFE", "\xF0\x9F\x98\x80", -1}},
      {"utf16le_high_surrogate_at_end", "\xFF\xFE\x3D\xD8", {"\xFF\xFE", "\xED\xA0\xBD", -1}},
      {"utf16_mark_later", "a\xFF\xFE", {"", "a\xFF\xFE", -1}},
      {"first_byte_of_utf16le_mark", "\xFF", {"", "\xFF", -1}},
      {"first_byte_of_utf16be_mark", "\xFEx", {"", "\xFEx", -1}},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {1, 2, 3, 4, 64}) {
      EXPECT_EQ(read_input(c.bytes, piece), c.read) << c.name << ", pieces of " << piece;
    }
  }
}

}  // namespace

#pragma once

#include <string>
#include <string_view>

#include "text/utf16.h"

// The front of every input the programs read. Its first bytes tell its encoding: UTF-16LE or
// UTF-16BE after their byte order mark (FF FE, FE FF), or else 8-bit text, whose UTF-8 byte
// order mark EF BB BF, when it starts with one, is told too. Each piece read after that is
// passed on as 8-bit text: UTF-16 decoded to UTF-8 (a lone surrogate as WTF-8 keeps it, see
// utf16.h), 8-bit text as it came. The mark is handed on apart from the text, as one program
// writes it back and another skips it; a mark, or a UTF-16 character, split across reads is
// joined; an odd last byte of UTF-16 is handed on at the end.
struct InputText {
  enum class Encoding { kUndecided, kBytes, kUtf16 };
  Encoding encoding = Encoding::kUndecided;
  std::string start;  // the first bytes, until they show whether a mark is there
  Utf16Decoder decoder;
};

// What a piece of input gives: the mark, in the piece where the encoding is decided (empty in
// the others and where there is none), and the 8-bit text that follows it.
struct InputPiece {
  std::string_view mark;  // one of text/byte_order_marks.h's
  std::string_view text;  // the piece itself, or `buffer`'s text
};

// Reads the next piece. `buffer` holds the text where it is not the piece itself, until the
// next call.
InputPiece read_input_piece(InputText& input, std::string_view bytes, std::string& buffer);

struct InputEnd {
  InputPiece piece;   // what the first bytes give, when the input ended before they decided
  int odd_byte = -1;  // the last byte of UTF-16 of odd length, or -1
};

// Reads what is left at the end of the input.
InputEnd finish_input(InputText& input, std::string& buffer);

#pragma once

#include <cstddef>
#include <cstdio>

#include "text/decimal.h"

// The dialogue's answers read from a text stream the way formatted input reads them, but
// defined for any bytes and numbers of any length. End of input, or a read error, is final:
// every read after it finds nothing, on every platform; a read error is kept in read_error.
struct ConsoleInput {
  std::FILE* stream;
  int unread[2];  // characters handed back for the next read, the last one first
  int unread_count;
  bool ended;
  int read_error;  // errno of a read that failed, 0 when the input simply ended
};

ConsoleInput console_input(std::FILE* stream);

// Like "%<max_length>s": skips blanks, then stores up to max_length non-blank bytes and a
// terminator in `text`, which has room for max_length + 1. Whatever follows stays unread.
// At end of input `text` is left as it was.
void read_word(ConsoleInput& input, char* text, std::size_t max_length);

// Like "%d": skips blanks, then takes an optionally signed decimal number, all of its digits.
// When the next text is not a number (a sign alone is not one), nothing but the blanks is
// read, `number` is left as it was and the result is false.
bool read_decimal(ConsoleInput& input, DecimalValue& number);

// Reads one byte and throws it away; at end of input it returns at once.
void discard_char(ConsoleInput& input);

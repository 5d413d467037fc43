/*
 * Reads words and decimal numbers from a stream byte by byte, handing back what was looked at but
 * not used. Both readers draw their bytes through next_char, which serves handed-back bytes before
 * the stream and remembers the end, so one ConsoleInput has to be kept across successive reads.
 */
#include "dialogue/console_input.h"

#include <cerrno>

#include "text/ascii.h"

namespace {

int next_char(ConsoleInput& input) {
  if (input.unread_count > 0) {
    return input.unread[--input.unread_count];
  }
  if (input.ended) {
    return EOF;
  }
  const int c = std::getc(input.stream);
  // Once a console has said end of input, asking again could wait for the user once more.
  input.ended = c == EOF;
  if (input.ended && std::ferror(input.stream) != 0) {
    // EIO stands in for an errno of 0, which would otherwise pass for a plain end of input.
    input.read_error = errno != 0 ? errno : EIO;
  }
  return c;
}

void hand_back(ConsoleInput& input, int c) {
  if (c != EOF) {
    input.unread[input.unread_count++] = c;
  }
}

// The first byte after any blanks, or EOF.
int next_non_blank(ConsoleInput& input) {
  int c = next_char(input);
  while (c != EOF && is_ascii_space(static_cast<char>(c))) {
    c = next_char(input);
  }
  return c;
}

bool is_digit_char(int c) { return c != EOF && is_ascii_digit(static_cast<char>(c)); }

}  // namespace

ConsoleInput console_input(std::FILE* stream) { return {stream, {}, 0, false, 0}; }

void read_word(ConsoleInput& input, char* text, std::size_t max_length) {
  int c = next_non_blank(input);
  if (c == EOF) {
    return;
  }
  std::size_t length = 0;
  while (c != EOF && !is_ascii_space(static_cast<char>(c)) && length < max_length) {
    text[length++] = static_cast<char>(c);
    // At the limit no further byte is fetched, so a full-length word returns without waiting for
    // more input, and EOF makes hand_back do nothing.
    c = length < max_length ? next_char(input) : EOF;
  }
  hand_back(input, c);
  text[length] = '\0';
}

bool read_decimal(ConsoleInput& input, DecimalValue& number) {
  const int first = next_non_blank(input);
  int c = first;
  const bool has_sign = first == '-' || first == '+';
  if (has_sign) {
    c = next_char(input);
  }
  if (!is_digit_char(c)) {
    hand_back(input, c);
    // The sign goes back last so that it comes out first: after "-x" the next read gets '-', then
    // 'x'.
    if (has_sign) {
      hand_back(input, first);
    }
    return false;
  }
  DecimalValue value;
  for (; is_digit_char(c); c = next_char(input)) {
    value = append_digit(value, static_cast<char>(c));
  }
  hand_back(input, c);
  number = first == '-' ? negated(value) : value;
  return true;
}

void discard_char(ConsoleInput& input) { next_char(input); }

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lookup/json_scan.h"

// JSON's grammar (RFC 8259) over a stream read in pieces, values one after another with blanks
// between (as JSON Lines has them), to a depth of kJsonDepthLimit. It keeps the grammar's own
// state alone and tells a visitor what it meets; the visitor decides what is done with it.
// Offsets are indices into the piece at hand. The visitor, a template argument whose calls
// the compiler inlines, has:
//   void on_spaces(std::string_view text, std::size_t start, std::size_t end)
//       spaces and tabs between tokens, but for those after a key's colon on its line, which
//       a key read at once passes over: they never begin a line;
//   void on_line_feed(std::string_view text, bool after_cr, bool between_key_and_value)
//       an LF between tokens (`after_cr` where a CR came right before it in this piece);
//   void on_carriage_return()    a CR between tokens, with no LF after it in this piece;
//   void on_token_after_blanks(std::string_view text, std::size_t at)
//       the first byte after blanks begins a token (told at a piece's first byte too);
//   void on_open(bool object), void on_close(std::size_t at, bool object)
//       an object or an array opened, or about to close at the bracket at `at`;
//   void on_key_start(std::size_t at)    a key's opening quote;
//   void on_key(std::size_t after, std::string_view key, bool cut)
//       a key ended, its quote right before `after`, its escapes decoded; `cut` where it is
//       longer than the bytes given (at least its first 18);
//   void on_member_string(std::size_t after, std::string_view value, bool cut)
//   void on_other_string(std::size_t after, std::string_view value, bool cut)
//       a string value ended, as written: a member's value, or an array's element or a
//       document of its own.
// Numbers, true, false and null are checked and passed over.

constexpr std::size_t kJsonDepthLimit = 1024;

// The blanks JSON allows between its tokens: space, tab, LF and CR.
constexpr bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct JsonGrammar {
  enum class Expect : std::uint8_t {
    kValue,         // a document's value, an array's element after ','
    kMemberValue,   // a member's value, after ':'
    kValueOrClose,  // after '['
    kKeyOrClose,    // after '{'
    kKey,           // after ',' in an object
    kColon,         // after a member's key
    kCommaOrClose,  // after a value in a container
    kNextDocument,  // after a whole value at the top: blanks, then '{' or '['
  };
  // The token carried from one piece into the next, or read on a byte at a time.
  enum class Token : std::uint8_t { kNone, kString, kNumber, kLiteral };

  std::vector<std::uint8_t> objects;  // the open containers: 1 an object, 0 an array
  Expect expect = Expect::kValue;
  bool blank_after_document = false;
  bool seen_document = false;
  bool broken = false;

  Token token = Token::kNone;
  std::uint8_t number_state = 0;
  const char* literal = nullptr;  // the rest of true, false or null still to come
  bool value_of_member = false;   // the string at hand is a member's value
  JsonStringScan string;
};

namespace json_grammar {

using Expect = JsonGrammar::Expect;
using Token = JsonGrammar::Token;

// What may follow a value that is over.
inline Expect after_value(JsonGrammar& g) {
  if (!g.objects.empty()) {
    return Expect::kCommaOrClose;
  }
  g.blank_after_document = false;
  g.seen_document = true;
  return Expect::kNextDocument;
}

// The token at hand, read on from one piece into the next, is over.
inline void end_token(JsonGrammar& g) {
  g.token = Token::kNone;
  g.value_of_member = false;
  g.expect = after_value(g);
}

// Closes the container at the top with `c`; false when `c` does not close it.
template <typename Visitor>
bool close_container(JsonGrammar& g, Visitor& v, std::size_t at, char c) {
  const bool object = g.objects.back() != 0;
  if (c != (object ? '}' : ']')) {
    return false;
  }
  v.on_close(at, object);
  g.objects.pop_back();
  return true;
}

// Blanks from `at`, told to the visitor; returns the first other byte's index. Kept out of
// line, so that the loop over the tokens keeps its registers for the tokens.
template <typename Visitor>
[[gnu::noinline]] std::size_t skip_blanks(JsonGrammar& g, Visitor& v, std::string_view text,
                                          std::size_t at, bool between_key_and_value) {
  g.blank_after_document = true;
  while (at < text.size()) {
    const std::size_t start = at;
    at = spaces_end(text, at);
    if (at > start) {
      v.on_spaces(text, start, at);
    }
    if (at == text.size() || (text[at] != '\n' && text[at] != '\r')) {
      break;
    }
    bool after_cr = false;
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      after_cr = true;  // a CRLF, as Windows tools end lines, at once
      ++at;
    }
    if (text[at] == '\n') {
      v.on_line_feed(text, after_cr, between_key_and_value);
    } else {
      v.on_carriage_return();
    }
    ++at;
  }
  return at;
}

// The token at hand, begun in an earlier piece or in an unusual way (an escape, a number
// with a fraction or exponent), reads on from `at` a byte at a time; returns where it
// stopped, or npos less the refused byte's index.
template <typename Visitor>
std::size_t read_token(JsonGrammar& g, Visitor& v, std::string_view text, std::size_t at) {
  switch (g.token) {
    case Token::kString: {
      const StringScanEnd scan = read_string_content(g.string, text, at);
      if (scan.refused) {
        return std::string_view::npos - scan.end;
      }
      if (scan.closed) {
        g.token = Token::kNone;
        if (g.string.is_key) {
          v.on_key(scan.end, g.string.kept(), g.string.cut());
          g.expect = Expect::kColon;
        } else {
          if (g.value_of_member) {
            v.on_member_string(scan.end, g.string.kept(), g.string.cut());
          } else {
            v.on_other_string(scan.end, g.string.kept(), g.string.cut());
          }
          end_token(g);
        }
      }
      return scan.end;
    }
    case Token::kNumber: {
      for (; at < text.size(); ++at) {
        const std::uint8_t next = next_number_state(g.number_state, text[at]);
        if (next == kNoNumber) {
          if (!number_may_end(g.number_state)) {
            return std::string_view::npos - at;
          }
          end_token(g);
          break;
        }
        g.number_state = next;
      }
      return at;
    }
    default:
      for (; at < text.size() && *g.literal != '\0'; ++at, ++g.literal) {
        if (text[at] != *g.literal) {
          return std::string_view::npos - at;
        }
      }
      if (*g.literal == '\0') {
        end_token(g);
      }
      return at;
  }
}

// The grammar from `at` to the piece's end, a state at a time; each state reads its common
// tokens (strings without escapes, plain integers, the words, each whole within the piece)
// at once, and hands the rest to read_token. Returns the refused byte's index, or npos.
template <typename Visitor>
std::size_t read_values(JsonGrammar& g, Visitor& v, std::string_view text, std::size_t at) {
  constexpr std::size_t npos = std::string_view::npos;
  Expect expect = g.expect;
  // The token at hand began in an earlier piece, or began here in a way read_token reads.
  const auto read_on = [&](std::size_t from) {
    g.expect = expect;
    at = read_token(g, v, text, from);
    expect = g.expect;
    return at <= text.size();
  };
  // A ',' right after a value, the commonest way on, at once.
  const auto take_comma = [&] {
    if (at < text.size() && text[at] == ',' && expect == Expect::kCommaOrClose) {
      expect = g.objects.back() ? Expect::kKey : Expect::kValue;
      ++at;
    }
  };
  // A string value at `at` with no escape, whole in the piece, at once; false for any other.
  const auto take_plain_string = [&] {
    const std::size_t end = plain_string_end(text, at + 1);
    if (end == npos) {
      return false;
    }
    if (expect == Expect::kMemberValue) {
      v.on_member_string(end + 1, string_content(text, at, end), false);
    } else {
      v.on_other_string(end + 1, string_content(text, at, end), false);
    }
    expect = after_value(g);
    at = end + 1;
    take_comma();
    return true;
  };
  // An integer at `at` with no sign, fraction or exponent, whole in the piece, at once; false
  // for any other.
  const auto take_plain_integer = [&] {
    const std::size_t end = plain_integer_end(text, at);
    if (end == npos) {
      return false;
    }
    expect = after_value(g);
    at = end;
    take_comma();
    return true;
  };
  // An object or array closed right after it opened.
  const auto close_empty = [&](char c) {
    close_container(g, v, at, c);
    expect = after_value(g);
    ++at;
    take_comma();
  };
  if (at < text.size() && !is_json_blank(text[at])) {
    v.on_token_after_blanks(text, at);
  }
  while (at < text.size()) {
    char c = text[at];
    if (is_json_blank(c)) {
      at = skip_blanks(g, v, text, at, expect == Expect::kColon || expect == Expect::kMemberValue);
      if (at == text.size()) {
        break;
      }
      c = text[at];
      v.on_token_after_blanks(text, at);
    }
    switch (expect) {
      case Expect::kCommaOrClose:
        if (c == ',') {
          expect = g.objects.back() ? Expect::kKey : Expect::kValue;
          ++at;
        } else if (close_container(g, v, at, c)) {
          expect = after_value(g);
          ++at;
          take_comma();
        } else {
          return at;
        }
        break;
      case Expect::kKeyOrClose:
        if (c == '}') {
          close_empty(c);
          break;
        }
        [[fallthrough]];
      case Expect::kKey: {
        if (c != '"') {
          return at;
        }
        v.on_key_start(at);
        const std::size_t end = plain_string_end(text, at + 1);
        if (end == npos) {
          g.token = Token::kString;
          g.string.start(true);
          if (!read_on(at + 1)) {
            return npos - at;
          }
          break;
        }
        v.on_key(end + 1, string_content(text, at, end), false);
        expect = Expect::kColon;
        at = end + 1;
        // Its colon, most often right after it, at once; then the spaces after the colon, on
        // the line the key is on, and a plain string or integer value.
        if (at < text.size() && text[at] == ':') {
          expect = Expect::kMemberValue;
          ++at;
          if (at < text.size() && is_indent_byte(text[at])) {
            at = spaces_end(text, at);
            g.blank_after_document = true;
          }
          if (at < text.size() && text[at] == '"') {
            take_plain_string();
          } else if (at < text.size() && text[at] >= '1' && text[at] <= '9') {
            take_plain_integer();
          }
        }
        break;
      }
      case Expect::kColon:
        if (c != ':') {
          return at;
        }
        expect = Expect::kMemberValue;
        ++at;
        break;
      case Expect::kNextDocument:
        if (!g.blank_after_document || (c != '{' && c != '[')) {
          return at;
        }
        expect = Expect::kValue;
        break;  // the value is begun the next time round
      case Expect::kValueOrClose:
        if (c == ']') {
          close_empty(c);
          break;
        }
        [[fallthrough]];
      case Expect::kValue:
      case Expect::kMemberValue:
        if (c == '{' || c == '[') {
          if (g.objects.size() == kJsonDepthLimit) {
            return at;
          }
          g.objects.push_back(c == '{' ? 1 : 0);
          v.on_open(c == '{');
          expect = c == '{' ? Expect::kKeyOrClose : Expect::kValueOrClose;
          ++at;
          break;
        }
        if (c == '"') {
          if (take_plain_string()) {
            break;
          }
          g.token = Token::kString;
          g.string.start(false);
          g.value_of_member = expect == Expect::kMemberValue;
          if (!read_on(at + 1)) {
            return npos - at;
          }
          break;
        }
        if (c >= '1' && c <= '9' && take_plain_integer()) {
          break;
        }
        if (c == '-' || is_ascii_digit(c)) {
          g.token = Token::kNumber;
          g.number_state = c == '-' ? kAfterMinus : c == '0' ? kAfterZero : kInteger;
          if (!read_on(at + 1)) {
            return npos - at;
          }
          break;
        }
        {
          const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
          if (c != word[0]) {
            return at;
          }
          if (text.compare(at, word.size(), word) == 0) {
            expect = after_value(g);
            at += word.size();
            break;
          }
          g.token = Token::kLiteral;
          g.literal = word.data() + 1;
          if (!read_on(at + 1)) {
            return npos - at;
          }
        }
        break;
    }
  }
  g.expect = expect;
  return npos;
}

}  // namespace json_grammar

// Reads a piece: returns the index of the byte that breaks the grammar (`broken` is then
// set), or npos when all of it is JSON so far.
template <typename Visitor>
std::size_t read_json_grammar(JsonGrammar& g, Visitor& v, std::string_view text) {
  std::size_t at = 0;
  if (g.token != JsonGrammar::Token::kNone) {
    at = json_grammar::read_token(g, v, text, 0);
    if (at > text.size()) {
      g.broken = true;
      return std::string_view::npos - at;
    }
  }
  const std::size_t refused = json_grammar::read_values(g, v, text, at);
  g.broken = refused != std::string_view::npos;
  return refused;
}

// At the end of the input: a number still being read ends there.
inline void finish_json_grammar(JsonGrammar& g) {
  if (g.token == JsonGrammar::Token::kNumber && number_may_end(g.number_state)) {
    json_grammar::end_token(g);
  }
}

// Whether what was read is whole JSON: one value or more, each complete, and no break.
inline bool is_complete_json_grammar(const JsonGrammar& g) {
  const bool number_ends =
      g.token == JsonGrammar::Token::kNumber && number_may_end(g.number_state) && g.objects.empty();
  return !g.broken && (number_ends || (g.token == JsonGrammar::Token::kNone && g.seen_document &&
                                       g.expect == JsonGrammar::Expect::kNextDocument));
}

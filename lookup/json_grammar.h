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
//       spaces and tabs between tokens, but for those right after a member's colon: they
//       never begin a line, and are not told, wherever the pieces end;
//   void on_line_feed(std::string_view text, bool after_cr, bool between_key_and_value)
//       an LF between tokens (`after_cr` where a CR came right before it in this piece);
//   void on_carriage_return()    a CR between tokens, with no LF after it in this piece;
//   void on_token_after_blanks(std::string_view text, std::size_t at)
//       the first byte after blanks that were told begins a token (told at a piece's first
//       byte too, whatever came before it);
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
    kValue,          // a document's value, an array's element after ','
    kColonSpaces,    // a member's value, among the spaces right after its ':'
    kMemberValue,    // a member's value, after those spaces
    kValueOrClose,   // after '['
    kKeyOrClose,     // after '{'
    kKey,            // after ',' in an object
    kColon,          // after a member's key
    kCommaOrClose,   // after a value in a container
    kAfterDocument,  // after a whole value at the top, with no blank yet
    kNextDocument,   // after a blank that followed it: more blanks, or '{' or '['
  };
  // The token carried from one piece into the next, or read on a byte at a time.
  enum class Token : std::uint8_t { kNone, kString, kNumber, kLiteral };

  std::vector<std::uint8_t> objects;  // the open containers: 1 an object, 0 an array
  Expect expect = Expect::kValue;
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

// Where a reading out of line stopped, and what may come there; returned in registers.
struct Step {
  std::size_t at;
  Expect expect;
  bool refused;
};

// A piece as it is read: where the reading is, and what may come there. What is kept out of
// line takes its fields, not the piece, and returns a Step, so that it stays in registers.
template <typename Visitor>
struct Piece {
  JsonGrammar& g;
  Visitor& v;
  std::string_view text;
  std::size_t at;
  Expect expect;

  bool next_is(char c) const { return at < text.size() && text[at] == c; }
  Step step(bool refused) const { return {at, expect, refused}; }
  bool take(Step step) {
    at = step.at;
    expect = step.expect;
    return !step.refused;
  }
};

constexpr bool is_member_value(Expect expect) {
  return expect == Expect::kColonSpaces || expect == Expect::kMemberValue;
}

// A whole value at the top: a blank must follow it before the next.
template <typename Visitor>
void after_document(Piece<Visitor>& p) {
  p.expect = p.at < p.text.size() && is_json_blank(p.text[p.at]) ? Expect::kNextDocument
                                                                 : Expect::kAfterDocument;
}

// A value is over: in a container a ',' may follow, most often right after it, and is read at
// once; at the top a blank must.
template <typename Visitor>
[[gnu::always_inline]] inline void end_value(Piece<Visitor>& p) {
  if (p.g.objects.empty()) {
    after_document(p);
    return;
  }
  p.expect = Expect::kCommaOrClose;
  if (p.next_is(',')) {
    p.expect = p.g.objects.back() != 0 ? Expect::kKey : Expect::kValue;
    ++p.at;
  }
}

// The container at the top closes with the byte at hand; false where that byte does not close
// it.
template <typename Visitor>
[[gnu::always_inline]] inline bool close_container(Piece<Visitor>& p) {
  const bool object = p.g.objects.back() != 0;
  if (p.text[p.at] != (object ? '}' : ']')) {
    return false;
  }
  p.v.on_close(p.at, object);
  p.g.objects.pop_back();
  ++p.at;
  end_value(p);
  return true;
}

// Blanks from `at`, told to the visitor; returns the first other byte's index. Kept out of
// line, so that the loop over the tokens keeps its registers for the tokens.
template <typename Visitor>
[[gnu::noinline]] std::size_t skip_blanks(Visitor& v, std::string_view text, std::size_t at,
                                          bool between_key_and_value) {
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
// with a fraction or exponent), read on a byte at a time.
template <typename Visitor>
[[gnu::noinline]] Step read_token(JsonGrammar& g, Visitor& v, std::string_view text, std::size_t at,
                                  Expect expect) {
  Piece<Visitor> p{g, v, text, at, expect};
  switch (g.token) {
    case Token::kString: {
      const Stop stop = read_string_content(g.string, text, p.at);
      p.at = stop.at;
      if (stop.refused || !g.string.closed) {
        return p.step(stop.refused);
      }
      g.token = Token::kNone;
      if (g.string.is_key) {
        p.v.on_key(p.at, g.string.kept(), g.string.cut());
        p.expect = Expect::kColon;
        return p.step(false);
      }
      if (g.value_of_member) {
        p.v.on_member_string(p.at, g.string.kept(), g.string.cut());
      } else {
        p.v.on_other_string(p.at, g.string.kept(), g.string.cut());
      }
      break;
    }
    case Token::kNumber:
      for (; p.at < text.size(); ++p.at) {
        const std::uint8_t next = next_number_state(g.number_state, text[p.at]);
        if (next == kNoNumber) {
          if (!number_may_end(g.number_state)) {
            return p.step(true);
          }
          break;
        }
        g.number_state = next;
      }
      if (p.at == text.size()) {
        return p.step(false);  // the next piece, or the input's end, ends it
      }
      break;
    default:
      for (; p.at < text.size() && *g.literal != '\0'; ++p.at, ++g.literal) {
        if (text[p.at] != *g.literal) {
          return p.step(true);
        }
      }
      if (*g.literal != '\0') {
        return p.step(false);
      }
      break;
  }
  g.token = Token::kNone;
  g.value_of_member = false;
  end_value(p);
  return p.step(false);
}

// Each state reads the byte at hand, no blank; false where it is refused. A string without
// escapes, a plain integer and a word are read whole where they lie whole within the piece,
// the rest by read_token. Each is inlined at its one place in read_values.

template <typename Visitor>
[[gnu::always_inline]] inline bool read_value(Piece<Visitor>& p) {
  JsonGrammar& g = p.g;
  const std::string_view text = p.text;
  const char c = text[p.at];
  if (c == '"') {
    const bool member = is_member_value(p.expect);
    const std::size_t end = plain_string_end(text, p.at + 1);
    if (end == std::string_view::npos) {
      g.token = Token::kString;
      g.string.start(false);
      g.value_of_member = member;
      ++p.at;
      return p.take(read_token(p.g, p.v, p.text, p.at, p.expect));
    }
    if (member) {
      p.v.on_member_string(end + 1, string_content(text, p.at, end), false);
    } else {
      p.v.on_other_string(end + 1, string_content(text, p.at, end), false);
    }
    p.at = end + 1;
    end_value(p);
    return true;
  }
  if (c >= '1' && c <= '9') {
    const std::size_t end = plain_integer_end(text, p.at);
    if (end != std::string_view::npos) {
      p.at = end;
      end_value(p);
      return true;
    }
  }
  if (c == '{' || c == '[') {
    if (g.objects.size() == kJsonDepthLimit) {
      return false;
    }
    const bool object = c == '{';
    g.objects.push_back(object ? 1 : 0);
    p.v.on_open(object);
    p.expect = object ? Expect::kKeyOrClose : Expect::kValueOrClose;
    ++p.at;
    return true;
  }
  if (c == ']' && p.expect == Expect::kValueOrClose) {
    return close_container(p);
  }
  if (c == '-' || is_ascii_digit(c)) {
    g.token = Token::kNumber;
    g.number_state = c == '-' ? kAfterMinus : c == '0' ? kAfterZero : kInteger;
    ++p.at;
    return p.take(read_token(p.g, p.v, p.text, p.at, p.expect));
  }
  const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
  if (c != word[0]) {
    return false;
  }
  if (text.compare(p.at, word.size(), word) == 0) {
    p.at += word.size();
    end_value(p);
    return true;
  }
  g.token = Token::kLiteral;
  g.literal = word.data() + 1;
  ++p.at;
  return p.take(read_token(p.g, p.v, p.text, p.at, p.expect));
}

// The spaces right after a member's colon, which are told to no one: they never begin a line.
template <typename Visitor>
[[gnu::always_inline]] inline void pass_colon_spaces(Piece<Visitor>& p) {
  p.at = spaces_end(p.text, p.at);
  if (p.at < p.text.size()) {
    p.expect = Expect::kMemberValue;
  }
}

// A member's colon, and the spaces right after it.
template <typename Visitor>
[[gnu::always_inline]] inline bool read_colon(Piece<Visitor>& p) {
  if (p.text[p.at] != ':') {
    return false;
  }
  p.expect = Expect::kColonSpaces;
  ++p.at;
  pass_colon_spaces(p);
  return true;
}

// A key, or the close of an object right after it opened.
template <typename Visitor>
[[gnu::always_inline]] inline bool read_key(Piece<Visitor>& p) {
  const std::string_view text = p.text;
  const char c = text[p.at];
  if (c == '}' && p.expect == Expect::kKeyOrClose) {
    return close_container(p);
  }
  if (c != '"') {
    return false;
  }
  p.v.on_key_start(p.at);
  const std::size_t end = plain_string_end(text, p.at + 1);
  if (end == std::string_view::npos) {
    p.g.token = Token::kString;
    p.g.string.start(true);
    ++p.at;
    return p.take(read_token(p.g, p.v, p.text, p.at, p.expect));
  }
  p.v.on_key(end + 1, string_content(text, p.at, end), false);
  p.expect = Expect::kColon;
  p.at = end + 1;
  return true;
}

template <typename Visitor>
[[gnu::always_inline]] inline bool read_comma_or_close(Piece<Visitor>& p) {
  if (p.text[p.at] != ',') {
    return close_container(p);
  }
  p.expect = p.g.objects.back() != 0 ? Expect::kKey : Expect::kValue;
  ++p.at;
  return true;
}

// After a document and a blank, the next begins with an object or an array.
template <typename Visitor>
[[gnu::always_inline]] inline bool read_next_document(Piece<Visitor>& p) {
  const char c = p.text[p.at];
  if (c != '{' && c != '[') {
    return false;
  }
  p.expect = Expect::kValue;
  return true;  // the value is begun the next time round
}

// The grammar to the piece's end, a state at a time. Where the next state's token follows at
// once, as a member's colon most often follows its key and its value the colon, that state
// reads on without the loop.
template <typename Visitor>
Stop read_values(Piece<Visitor>& p) {
  const auto token_follows = [&p] { return p.at < p.text.size() && !is_json_blank(p.text[p.at]); };
  if (token_follows()) {
    p.v.on_token_after_blanks(p.text, p.at);
  } else if (p.expect == Expect::kColonSpaces) {
    pass_colon_spaces(p);  // begun in the piece before
  } else if (p.expect == Expect::kAfterDocument) {
    after_document(p);
  }
  while (p.at < p.text.size()) {
    if (is_json_blank(p.text[p.at])) {
      p.at =
          skip_blanks(p.v, p.text, p.at, p.expect == Expect::kColon || is_member_value(p.expect));
      if (p.at == p.text.size()) {
        break;
      }
      p.v.on_token_after_blanks(p.text, p.at);
    }
    switch (p.expect) {
      case Expect::kCommaOrClose:
        if (!read_comma_or_close(p)) {
          return {p.at, true};
        }
        continue;
      case Expect::kAfterDocument:
        return {p.at, true};
      case Expect::kNextDocument:
        if (!read_next_document(p)) {
          return {p.at, true};
        }
        continue;
      case Expect::kKeyOrClose:
      case Expect::kKey:
        if (!read_key(p)) {
          return {p.at, true};
        }
        if (p.expect != Expect::kColon || !p.next_is(':')) {
          continue;
        }
        [[fallthrough]];
      case Expect::kColon:
        if (!read_colon(p)) {
          return {p.at, true};
        }
        if (p.at == p.text.size() ||
            (p.text[p.at] != '"' && (p.text[p.at] < '1' || p.text[p.at] > '9'))) {
          continue;  // most values are strings or integers
        }
        [[fallthrough]];
      default:
        if (!read_value(p)) {
          return {p.at, true};
        }
        continue;
    }
  }
  return {p.at, false};
}

}  // namespace json_grammar

// Reads a piece: where it stopped, at its end or at the byte that breaks the grammar (`broken`
// is then set).
template <typename Visitor>
Stop read_json_grammar(JsonGrammar& g, Visitor& v, std::string_view text) {
  json_grammar::Piece<Visitor> p{g, v, text, 0, g.expect};
  Stop stop{0, false};
  if (g.token != JsonGrammar::Token::kNone &&
      !p.take(json_grammar::read_token(g, v, text, 0, g.expect))) {
    stop = {p.at, true};
  } else {
    stop = json_grammar::read_values(p);
  }
  g.expect = p.expect;
  g.broken = stop.refused;
  return stop;
}

// At the end of the input: a number still being read ends there.
inline void finish_json_grammar(JsonGrammar& g) {
  if (g.token == JsonGrammar::Token::kNumber && number_may_end(g.number_state)) {
    g.token = JsonGrammar::Token::kNone;
    g.expect = g.objects.empty() ? JsonGrammar::Expect::kAfterDocument
                                 : JsonGrammar::Expect::kCommaOrClose;
  }
}

// Whether what was read is whole JSON: one value or more, each complete, and no break.
inline bool is_complete_json_grammar(const JsonGrammar& g) {
  return !g.broken && g.token == JsonGrammar::Token::kNone &&
         (g.expect == JsonGrammar::Expect::kAfterDocument ||
          g.expect == JsonGrammar::Expect::kNextDocument);
}

#include "lookup/json_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "lookup/address_forms.h"
#include "lookup/byte_classes.h"
#include "text/ascii.h"

namespace {

using Expect = JsonStream::Expect;
using Token = JsonStream::Token;

// What each open container is.
enum Level : std::uint8_t {
  kObject = 1,
  kHasStation = 2,     // an object with a "station" member of its own
  kAddressSeen = 4,    // an object whose first address member was met
  kMemberPending = 8,  // ... and whose new member waits for its end
};

// A number's grammar, one state a byte.
enum NumberState : std::uint8_t {
  kAfterMinus,
  kAfterZero,
  kInteger,
  kAfterDot,
  kFraction,
  kAfterE,
  kAfterExponentSign,
  kExponent,
};

constexpr std::size_t kLongestIndent = 256;  // a key after more stands as if mid-line
constexpr std::string_view kStationKey = "station";

bool number_may_end(std::uint8_t state) {
  return state == kAfterZero || state == kInteger || state == kFraction || state == kExponent;
}

// The next state of a number after `c`, or 0xFF when `c` is no part of it.
std::uint8_t next_number_state(std::uint8_t state, char c) {
  const bool digit = is_ascii_digit(c);
  switch (state) {
    case kAfterMinus:
      return c == '0' ? kAfterZero : digit ? kInteger : 0xFF;
    case kAfterZero:
    case kInteger:
      if (digit) {
        return state == kInteger ? kInteger : 0xFF;
      }
      return c == '.' ? kAfterDot : (c == 'e' || c == 'E') ? kAfterE : 0xFF;
    case kAfterDot:
    case kFraction:
      if (digit) {
        return kFraction;
      }
      return state == kFraction && (c == 'e' || c == 'E') ? kAfterE : 0xFF;
    case kAfterE:
      return digit ? kExponent : (c == '+' || c == '-') ? kAfterExponentSign : 0xFF;
    default:
      return digit ? kExponent : 0xFF;
  }
}

// Sends the bytes read so far on their way: to `out`, or held while a member is pending.
struct Sink {
  JsonStream& json;
  std::string_view text;
  std::string& out;
  std::size_t unwritten = 0;

  void write_to(std::size_t end) {
    std::string& to = json.pending.empty() ? out : json.held;
    to.append(text.substr(unwritten, end - unwritten));
    unwritten = end;
  }
};

// The indentation of the line at hand, with `text` the piece at hand.
std::string_view line_indent_of(const JsonStream& json, std::string_view text) {
  return json.indent_in_piece ? text.substr(json.indent_at, json.indent_length)
                              : std::string_view(json.line_indent);
}

// The oldest pending member is given up: what is held before the next one is written.
void give_up_oldest(JsonStream& json, std::string& out) {
  const JsonStream::Pending& oldest = json.pending.front();
  json.levels[oldest.level] &= static_cast<std::uint8_t>(~kMemberPending);
  const std::size_t end = json.pending.size() > 1 ? json.pending[1].held_at : json.held.size();
  out.append(json.held, 0, end);
  json.held.erase(0, end);
  json.pending.erase(json.pending.begin());
  for (JsonStream::Pending& later : json.pending) {
    later.held_at -= end;
  }
}

// The member that the object at the top closes with is added, or not; then, when nothing is
// pending any more, what was held is written.
void settle_latest(JsonStream& json, std::string& out, std::uint64_t close_at, bool add) {
  const JsonStream::Pending& latest = json.pending.back();
  json.levels[latest.level] &= static_cast<std::uint8_t>(~kMemberPending);
  const bool alone = json.pending.size() == 1 && json.held.empty();
  if (add && close_at - latest.input_at <= kJsonHoldLimit) {
    // ",", then for a key first on its line the line end and the key's indentation; straight
    // to the output when nothing was held after the value.
    std::string& member = alone ? out : json.member;
    if (!alone) {
      member.clear();
    }
    member += latest.own_line ? (latest.crlf ? ",\r\n" : ",\n") : ", ";
    if (latest.own_line) {
      member += latest.indent;
    }
    append_station_member(latest.station, member);
    if (!alone) {
      json.held.insert(latest.held_at, member);
    }
  }
  json.pending.pop_back();
  if (json.pending.empty() && !alone) {
    out.append(json.held);
    json.held.clear();
  }
}

void give_up_all(JsonStream& json, std::string& out) {
  while (!json.pending.empty()) {
    give_up_oldest(json, out);
  }
}

// A member's string value that may be an address: where it is a named station's, the
// member waits for its object's close. Kept out of line: the values that are no address are
// then passed over with no registers saved for this.
[[gnu::noinline]] void take_member_address(JsonStream& json, Sink& sink, std::size_t after,
                                           std::string_view value) {
  HardwareAddress address;
  Station station;
  if (!parse_address_run(value, address) ||
      !decode_named_station(address, json.every_decodable, station)) {
    return;
  }
  json.levels.back() |= kAddressSeen | kMemberPending;
  sink.write_to(after);
  json.pending.push_back({json.levels.size() - 1, json.held.size(), json.input_offset + after,
                          station, json.key_first_on_line, json.key_line_crlf,
                          !json.key_first_on_line ? std::string()
                          : json.key_indent_kept  ? json.key_indent
                                                  : std::string(line_indent_of(json, sink.text))});
}

// A member's string value has ended; `after` is the input offset right after its quote.
void end_member_value(JsonStream& json, Sink& sink, std::size_t after, std::string_view value) {
  // Most values are no address by their length, or, as IPv4 addresses, by a dot among their
  // first bytes where no form has one.
  if ((json.levels.back() & (kHasStation | kAddressSeen)) != 0 ||
      value.size() < kShortestAddressRun || value.size() > kLongestAddressRun ||
      !may_start_address(value)) {
    return;
  }
  take_member_address(json, sink, after, value);
}

// A key has ended; `after` is the input offset right after its quote.
void end_key(JsonStream& json, Sink& sink, std::size_t after, std::string_view key) {
  if (key != kStationKey) {
    return;
  }
  std::uint8_t& level = json.levels.back();
  if ((level & kMemberPending) != 0) {
    sink.write_to(after);
    settle_latest(json, sink.out, 0, false);  // its own "station" comes after the address
  }
  level |= kHasStation;
}

// What may follow a value that is over.
Expect after_value(JsonStream& json) {
  if (!json.levels.empty()) {
    return Expect::kCommaOrClose;
  }
  json.blank_after_document = false;
  json.seen_document = true;
  return Expect::kNextDocument;
}

// The token at hand, read on from one piece into the next, is over.
void end_value(JsonStream& json) {
  json.token = Token::kNone;
  json.value_of_member = false;
  json.expect = after_value(json);
}

void keep_text_byte(JsonStream& json, char c) {
  if (json.text_length < sizeof json.text) {
    json.text[json.text_length] = c;
  }
  ++json.text_length;
}

// How a look into a string ended.
struct StringScan {
  std::size_t end;  // the byte after the closing quote, the piece's end, or the refused byte
  bool closed;
  bool refused;
};

// A key's escapes are decoded, so that "st\u0061tion" is "station" too; a value is kept as
// written, where an escape makes it no address.
#if CALLSIGN_ARP_SSE2
// The string stops among the sixteen bytes at `bytes`, a bit a byte; the quotes alone in
// `quotes`.
unsigned string_stops(const char* bytes, unsigned& quotes) {
  const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8('"'))));
  return static_cast<unsigned>(_mm_movemask_epi8(sse2_class_mask(sixteen, kStringStopClass)));
}
#endif

// Where the plain run from `at` ends: sixteen bytes are looked at a time where SSE2 is there
// (every x86-64), then the rest one by one.
std::size_t plain_run_end(std::string_view text, std::size_t at) {
#if CALLSIGN_ARP_SSE2
  for (; at + 16 <= text.size(); at += 16) {
    unsigned quotes = 0;
    const unsigned stops = string_stops(text.data() + at, quotes);
    if (stops != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(stops));
    }
  }
#endif
  while (at < text.size() && !is_string_stop(text[at])) {
    ++at;
  }
  return at;
}

StringScan read_string_content(JsonStream& json, std::string_view text, std::size_t at) {
  const bool key = json.string_is_key;
  for (; at < text.size(); ++at) {
    if (json.escape == 0) {
      // The plain run up to the next quote, escape or control byte, kept as far as a key or
      // an address can be long.
      const std::size_t end = plain_run_end(text, at);
      if (json.text_length == 0 && at + sizeof json.text <= text.size()) {
        // A string's start, the common case: copied whole in one move of a fixed size, the
        // bytes past its run left for `text_length` to disown.
        std::memcpy(json.text, text.data() + at, sizeof json.text);
      } else if (json.text_length < sizeof json.text) {
        const std::size_t room = sizeof json.text - json.text_length;
        const std::size_t kept = end - at < room ? end - at : room;
        std::memcpy(json.text + json.text_length, text.data() + at, kept);
      }
      json.text_length += end - at;
      at = end;
      if (at == text.size()) {
        break;
      }
    }
    const char c = text[at];
    if (json.escape == 0) {
      if (c == '"') {
        return {at + 1, true, false};
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return {at, false, true};
      }
      if (c == '\\') {
        json.escape = 1;
        if (!key) {
          keep_text_byte(json, c);
        }
      } else {
        keep_text_byte(json, c);
      }
      continue;
    }
    if (!key) {
      keep_text_byte(json, c);
    }
    if (json.escape == 1) {
      if (c == 'u') {
        json.escape = 2;
        json.escaped_unit = 0;
        continue;
      }
      const bool simple = c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' ||
                          c == 'r' || c == 't';
      if (!simple) {
        return {at, false, true};
      }
      json.escape = 0;
      if (key) {
        keep_text_byte(json, c == '"' || c == '\\' || c == '/' ? c : '\x01');
      }
      continue;
    }
    if (!is_ascii_hex_digit(c)) {
      return {at, false, true};
    }
    const unsigned digit = is_ascii_digit(c) ? static_cast<unsigned>(c - '0')
                                             : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    json.escaped_unit = json.escaped_unit << 4 | digit;
    if (++json.escape == 6) {
      json.escape = 0;
      if (key) {
        keep_text_byte(json,
                       json.escaped_unit < 0x80 ? static_cast<char>(json.escaped_unit) : '\x01');
      }
    }
  }
  return {at, false, false};
}

void start_string(JsonStream& json, bool key) {
  json.token = Token::kString;
  json.string_is_key = key;
  json.escape = 0;
  json.text_length = 0;
}

// Where a key stands: first on its line, and after what indentation.
void note_key_line(JsonStream& json, bool first_on_line) {
  json.key_first_on_line = first_on_line;
  if (first_on_line) {
    json.key_line_crlf = json.line_after_crlf;
    json.key_indent_kept = false;
  }
}

// Closes the container at the top with `c`; false when `c` does not close it.
bool close_container(JsonStream& json, Sink& sink, std::size_t at, char c) {
  const std::uint8_t level = json.levels.back();
  if (c != ((level & kObject) != 0 ? '}' : ']')) {
    return false;
  }
  if ((level & kMemberPending) != 0) {
    // With nothing set aside since the value, the member goes out now and what follows the
    // value after it, as it is written on; otherwise the member goes among what is held.
    if (json.pending.size() > 1 || !json.held.empty()) {
      sink.write_to(at);
    }
    settle_latest(json, sink.out, json.input_offset + at, true);
  }
  json.levels.pop_back();
  return true;
}

// Where the spaces and tabs from `at` end: sixteen bytes are looked at a time where SSE2 is
// there, as an indentation is often that long.
std::size_t spaces_end(std::string_view text, std::size_t at) {
#if CALLSIGN_ARP_SSE2
  if (at < text.size() && !is_indent_byte(text[at])) {
    return at;  // as at most line ends, between their CR and LF and before them
  }
  for (; at + 16 <= text.size(); at += 16) {
    const unsigned spaces = sse2_class_bits(text.data() + at, kIndentClass);
    if (spaces != 0xFFFF) {
      return at + static_cast<std::size_t>(std::countr_one(spaces));
    }
  }
#endif
  while (at < text.size() && is_indent_byte(text[at])) {
    ++at;
  }
  return at;
}

// Blanks from `at`, noting where a line begins and its indentation; `after_key` between a
// key and its value. Returns the first other byte's index.
std::size_t skip_blanks(JsonStream& json, std::string_view text, std::size_t at, bool after_key) {
  json.blank_after_document = true;
  while (at < text.size()) {
    // A run of spaces and tabs at once: the indentation of the line, if nothing came before.
    const std::size_t start = at;
    at = spaces_end(text, at);
    if (at > start) {
      json.previous_cr = false;
      if (json.line_blank && json.line_indent.empty() && !json.indent_in_piece) {
        json.indent_in_piece = true;  // as most are
        json.indent_at = start;
        json.indent_length = std::min(at - start, kLongestIndent + 1);
      } else if (json.line_blank && json.line_indent.size() <= kLongestIndent) {
        // Begun in the piece before: no other byte comes between two runs on a blank line.
        const std::size_t room = kLongestIndent + 1 - json.line_indent.size();
        json.line_indent.append(text.substr(start, std::min(at - start, room)));
      }
    }
    if (at == text.size() || (text[at] != '\n' && text[at] != '\r')) {
      break;
    }
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      json.previous_cr = true;  // a CRLF, as Windows tools end lines, at once
      ++at;
    }
    if (text[at] == '\n') {
      if (after_key && json.key_first_on_line && !json.key_indent_kept) {
        json.key_indent = line_indent_of(json, text);
        json.key_indent_kept = true;
      }
      json.line_blank = true;
      json.line_after_crlf = json.previous_cr;
      json.line_indent.clear();
      json.indent_in_piece = false;
    } else {
      json.line_blank = false;
    }
    json.previous_cr = text[at] == '\r';
    ++at;
  }
  return at;
}

// Whether the byte after the blanks just passed stands first on its line; the line's state is
// then spent.
bool take_line_start(JsonStream& json, std::string_view text) {
  const bool first = json.line_blank && line_indent_of(json, text).size() <= kLongestIndent;
  json.line_blank = false;
  json.previous_cr = false;
  return first;
}

// The token at hand, begun in an earlier piece or in an unusual way (an escape, a number
// with a fraction or exponent), reads on from `at` a byte at a time; returns where it
// stopped, or npos less the refused byte's index.
std::size_t read_token(JsonStream& json, Sink& sink, std::size_t at) {
  const std::string_view text = sink.text;
  switch (json.token) {
    case Token::kString: {
      const StringScan scan = read_string_content(json, text, at);
      if (scan.refused) {
        return std::string_view::npos - scan.end;
      }
      if (scan.closed) {
        // Longer than `text` holds, a key is no "station" and a value no address.
        const std::string_view kept(json.text, std::min(json.text_length, sizeof json.text));
        json.token = Token::kNone;
        if (json.string_is_key) {
          if (json.text_length == kept.size()) {
            end_key(json, sink, scan.end, kept);
          }
          json.expect = Expect::kColon;
        } else {
          if (json.value_of_member && json.text_length == kept.size()) {
            end_member_value(json, sink, scan.end, kept);
          }
          end_value(json);
        }
      }
      return scan.end;
    }
    case Token::kNumber: {
      for (; at < text.size(); ++at) {
        const std::uint8_t next = next_number_state(json.number_state, text[at]);
        if (next == 0xFF) {
          if (!number_may_end(json.number_state)) {
            return std::string_view::npos - at;
          }
          end_value(json);
          break;
        }
        json.number_state = next;
      }
      return at;
    }
    default:
      for (; at < text.size() && *json.literal != '\0'; ++at, ++json.literal) {
        if (text[at] != *json.literal) {
          return std::string_view::npos - at;
        }
      }
      if (*json.literal == '\0') {
        end_value(json);
      }
      return at;
  }
}

// Where the plain run of a string whose content starts at `at` closes with its quote within
// the piece, that quote's index; npos where an escape, a control byte or the piece's end
// comes first.
std::size_t plain_string_end(std::string_view text, std::size_t at) {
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
std::string_view string_content(std::string_view text, std::size_t open, std::size_t close) {
  return std::string_view(text.data() + open + 1, close - open - 1);
}

// Where a number that starts at `at` with a digit from 1 to 9 ends, when it is a plain
// integer that ends within the piece; npos otherwise.
std::size_t plain_integer_end(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && is_ascii_digit(text[end])) {
    ++end;
  }
  if (end == text.size() || text[end] == '.' || text[end] == 'e' || text[end] == 'E') {
    return std::string_view::npos;
  }
  return end;
}

// The grammar from `at` to the piece's end, a token at a time: the common tokens (strings
// without escapes, plain integers, the words, each whole within the piece) are read at once,
// the rest through read_token. Returns the refused byte's index, or npos.
std::size_t read_values(JsonStream& json, Sink& sink, std::size_t at) {
  const std::string_view text = sink.text;
  constexpr std::size_t npos = std::string_view::npos;
  Expect expect = json.expect;
  // The token at hand began in an earlier piece, or began here in a way read_token reads.
  const auto read_on = [&](std::size_t from) {
    json.expect = expect;
    at = read_token(json, sink, from);
    expect = json.expect;
    return at <= text.size();
  };
  // A ',' right after a value, the commonest way on, at once.
  const auto take_comma = [&] {
    if (expect == Expect::kCommaOrClose && at < text.size() && text[at] == ',') {
      expect = (json.levels.back() & kObject) != 0 ? Expect::kKey : Expect::kValue;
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
      end_member_value(json, sink, end + 1, string_content(text, at, end));
    }
    expect = after_value(json);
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
    expect = after_value(json);
    at = end;
    take_comma();
    return true;
  };
  // An object or array closed right after it opened.
  const auto close_empty = [&](char c) {
    close_container(json, sink, at, c);
    expect = after_value(json);
    ++at;
    take_comma();
  };
  bool first_on_line = at < text.size() && !is_json_blank(text[at]) && take_line_start(json, text);
  while (at < text.size()) {
    char c = text[at];
    if (is_json_blank(c)) {
      at = skip_blanks(json, text, at, expect == Expect::kColon || expect == Expect::kMemberValue);
      if (at == text.size()) {
        break;
      }
      c = text[at];
      first_on_line = take_line_start(json, text);
    }
    switch (expect) {
      case Expect::kCommaOrClose:
        if (c == ',') {
          expect = (json.levels.back() & kObject) != 0 ? Expect::kKey : Expect::kValue;
          ++at;
        } else if (close_container(json, sink, at, c)) {
          expect = after_value(json);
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
        note_key_line(json, first_on_line);
        const std::size_t end = plain_string_end(text, at + 1);
        if (end != npos) {
          end_key(json, sink, end + 1, string_content(text, at, end));
          expect = Expect::kColon;
          at = end + 1;
          // Its colon, most often right after it, at once; then the spaces after the colon,
          // on the line the key is on, and a plain string or integer value.
          if (at < text.size() && text[at] == ':') {
            expect = Expect::kMemberValue;
            ++at;
            if (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
              at = spaces_end(text, at);
              json.blank_after_document = true;
            }
            if (at < text.size() && text[at] == '"') {
              take_plain_string();
            } else if (at < text.size() && text[at] >= '1' && text[at] <= '9') {
              take_plain_integer();
            }
          }
          break;
        }
        start_string(json, true);
        if (!read_on(at + 1)) {
          return npos - at;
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
        if (!json.blank_after_document || (c != '{' && c != '[')) {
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
          if (json.levels.size() == kJsonDepthLimit) {
            return at;
          }
          json.levels.push_back(c == '{' ? kObject : 0);
          expect = c == '{' ? Expect::kKeyOrClose : Expect::kValueOrClose;
          ++at;
          break;
        }
        if (c == '"') {
          if (take_plain_string()) {
            break;
          }
          start_string(json, false);
          json.value_of_member = expect == Expect::kMemberValue;
          if (!read_on(at + 1)) {
            return npos - at;
          }
          break;
        }
        if (c >= '1' && c <= '9' && take_plain_integer()) {
          break;
        }
        if (c == '-' || is_ascii_digit(c)) {
          json.token = Token::kNumber;
          json.number_state = c == '-' ? kAfterMinus : c == '0' ? kAfterZero : kInteger;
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
            expect = after_value(json);
            at += word.size();
            break;
          }
          json.token = Token::kLiteral;
          json.literal = word.data() + 1;
          if (!read_on(at + 1)) {
            return npos - at;
          }
        }
        break;
    }
    first_on_line = false;
  }
  json.expect = expect;
  return npos;
}

}  // namespace

std::size_t read_json(JsonStream& json, std::string_view text, std::string& out) {
  if (json.broken) {
    return 0;
  }
  Sink sink{json, text, out};
  std::size_t refused = std::string_view::npos;
  std::size_t at = 0;
  if (json.token != Token::kNone) {
    at = read_token(json, sink, 0);
    if (at > text.size()) {
      refused = std::string_view::npos - at;
    }
  }
  if (refused == std::string_view::npos) {
    refused = read_values(json, sink, at);
  }
  if (refused != std::string_view::npos) {
    sink.write_to(refused);
    give_up_all(json, out);
    json.broken = true;
    return refused;
  }
  sink.write_to(text.size());
  if (json.indent_in_piece) {
    json.line_indent.assign(line_indent_of(json, text));
    json.indent_in_piece = false;
  }
  json.input_offset += text.size();
  // A member whose object is still open so long after its value is given up: what is held
  // stays bounded.
  while (!json.pending.empty() &&
         json.input_offset - json.pending.front().input_at > kJsonHoldLimit) {
    give_up_oldest(json, out);
  }
  return text.size();
}

void finish_json(JsonStream& json, std::string& out) {
  if (json.token == Token::kNumber && number_may_end(json.number_state)) {
    end_value(json);
  }
  give_up_all(json, out);
}

bool is_complete_json(const JsonStream& json) {
  const bool number_ends =
      json.token == Token::kNumber && number_may_end(json.number_state) && json.levels.empty();
  return !json.broken && (number_ends || (json.token == Token::kNone && json.seen_document &&
                                          json.expect == Expect::kNextDocument));
}

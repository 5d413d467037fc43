#include "lookup/json_annotator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"
#include "lookup/address_forms.h"
#include "text/ascii.h"
#include "text/byte_order_marks.h"

namespace {

struct Insertion {
  std::size_t at;
  std::string text;
};

// A well-formedness check of the whole text that notes, as it goes, where members are added.
// The containers open at any moment are kept in a vector, not on the call stack, so that no
// depth of nesting can exhaust it.
struct JsonReader {
  std::string_view text;
  std::size_t at = 0;
  bool every_decodable;
  std::vector<Insertion> insertions;

  bool at_end() const { return at >= text.size(); }
  char peek() const { return at_end() ? '\0' : text[at]; }

  void skip_blanks() {
    while (!at_end() && is_json_blank(text[at])) {
      ++at;
    }
  }

  bool take(char c) {
    if (peek() != c || at_end()) {
      return false;
    }
    ++at;
    return true;
  }

  bool take_word(std::string_view word) {
    if (text.substr(at, word.size()) != word) {
      return false;
    }
    at += word.size();
    return true;
  }

  // A string from its opening quote; `content` is the text between the quotes as written.
  bool read_string(std::string_view& content) {
    if (!take('"')) {
      return false;
    }
    const std::size_t start = at;
    while (!at_end()) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '"') {
        content = text.substr(start, at - start);
        ++at;
        return true;
      }
      if (c < 0x20) {
        return false;
      }
      if (c == '\\') {
        ++at;
        const char escaped = peek();
        if (escaped == 'u') {
          for (int i = 0; i < 4; ++i) {
            ++at;
            const char h = peek();
            if (!is_ascii_hex_digit(h)) {
              return false;
            }
          }
        } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos ||
                   at_end()) {
          return false;
        }
      }
      ++at;
    }
    return false;
  }

  bool read_digits() {
    const std::size_t start = at;
    while (is_ascii_digit(peek()) && !at_end()) {
      ++at;
    }
    return at > start;
  }

  bool read_number() {
    take('-');
    if (!take('0') && !read_digits()) {
      return false;
    }
    if (take('.') && !read_digits()) {
      return false;
    }
    if (take('e') || take('E')) {
      if (!take('+')) {
        take('-');
      }
      return read_digits();
    }
    return true;
  }

  bool read_scalar() {
    const char c = peek();
    if (c == '-' || is_ascii_digit(c)) {
      return read_number();
    }
    return take_word("true") || take_word("false") || take_word("null");
  }

  // The member whose key began at `key_start` has the string `value`, ending just before `at`.
  void note_member_value(std::size_t key_start, std::string_view value) {
    HardwareAddress address;
    Station station;
    if (!parse_address_run(value, address) || !decode_hardware_address(address, station) ||
        !is_named_station(station, every_decodable)) {
      return;
    }
    std::string addition = separator_before_new_member(key_start);
    addition += station_member(station);
    insertions.push_back({at, std::move(addition)});
  }

  // ",", then for a member that begins its line a line end and the member's indentation.
  std::string separator_before_new_member(std::size_t key_start) const {
    std::size_t line_start = key_start;
    while (line_start > 0 && (text[line_start - 1] == ' ' || text[line_start - 1] == '\t')) {
      --line_start;
    }
    if (line_start > 0 && text[line_start - 1] != '\n') {
      return ", ";
    }
    const std::size_t lf = text.find('\n', at);
    const bool crlf = lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r';
    std::string separator = crlf ? ",\r\n" : ",\n";
    separator.append(text.substr(line_start, key_start - line_start));
    return separator;
  }

  static std::string station_member(const Station& station) {
    std::string member = "\"station\": {\"callsign\": \"";
    member.append(station.callsign, station.callsign_length);
    if (station.is_broadcast) {
      member += "\", \"broadcast\": true}";
      return member;
    }
    member += "\", \"ssid\": ";
    member += std::to_string(station.ssid);
    member += ", \"port\": ";
    member += std::to_string(station.port_index + 1);
    member += '}';
    return member;
  }

  // The whole text: one value, with blanks around it.
  bool read_document() {
    std::vector<char> open;  // '{' or '[' for each container not yet closed
    skip_blanks();
    for (;;) {
      // A value is expected here. Inside an object, its key and colon come first.
      std::size_t key_start = std::string_view::npos;
      if (!open.empty() && open.back() == '{') {
        key_start = at;
        std::string_view key;
        if (!read_string(key)) {
          return false;
        }
        skip_blanks();
        if (!take(':')) {
          return false;
        }
        skip_blanks();
      }
      const char c = peek();
      if (c == '{' || c == '[') {
        ++at;
        skip_blanks();
        if (!take(c == '{' ? '}' : ']')) {
          open.push_back(c);
          continue;  // the first member or element
        }
      } else if (c == '"') {
        std::string_view value;
        if (!read_string(value)) {
          return false;
        }
        if (key_start != std::string_view::npos) {
          note_member_value(key_start, value);
        }
      } else if (!read_scalar()) {
        return false;
      }
      // After a value: a comma and the next one, or the ends of containers.
      for (;;) {
        skip_blanks();
        if (open.empty()) {
          return at_end();
        }
        if (take(',')) {
          skip_blanks();
          break;
        }
        if (!take(open.back() == '{' ? '}' : ']')) {
          return false;
        }
        open.pop_back();
      }
    }
  }
};

}  // namespace

std::string annotate_json(std::string_view text, bool every_decodable) {
  JsonReader reader{text, 0, every_decodable, {}};
  if (text.starts_with(kUtf8ByteOrderMark)) {
    reader.at = kUtf8ByteOrderMark.size();
  }
  if (!reader.read_document() || reader.insertions.empty()) {
    return std::string(text);
  }
  std::string annotated;
  std::size_t copied = 0;
  for (const Insertion& insertion : reader.insertions) {
    annotated.append(text.substr(copied, insertion.at - copied));
    annotated += insertion.text;
    copied = insertion.at;
  }
  annotated.append(text.substr(copied));
  return annotated;
}

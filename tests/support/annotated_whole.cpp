/*
 * Copies a text held whole in memory and writes the stations of its hardware addresses into the
 * copy: at the ends of lines in a table, as added members in JSON. Text with a UTF-16 mark is
 * decoded first and encoded again afterwards. JSON is walked once from its first bracket;
 * insertions are gathered by position as objects close and spliced in later, and what follows a
 * byte that breaks the grammar is handled as table lines. Both paths read addresses and choose
 * stations alike, but table lines alone feed the per-thread count of the longest names.
 */
#include "tests/support/annotated_whole.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "lookup/json_stream.h"
#include "text/byte_order_marks.h"
#include "text/utf16.h"

namespace {

// Gives -1 for no digit, so callers must test the sign before they use the value.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool is_run_byte(char c) { return hex_digit_value(c) >= 0 || c == ':' || c == '-' || c == '.'; }

// A run read the plain way: split at its separators, then the groups' count and sizes must
// be those of one of the forms.
bool read_address(std::string_view run, HardwareAddress& address) {
  // The first separator met is the only one the run may use: another kind lands inside a group and
  // fails the digit check. Bare digits, as 8e68888d9000, are no address here.
  const std::size_t separator_at = run.find_first_of(":-.");
  if (separator_at == std::string_view::npos) {
    return false;
  }
  const char separator = run[separator_at];
  std::vector<std::string_view> groups;
  for (std::size_t from = 0;;) {
    const std::size_t to = run.find(separator, from);
    groups.push_back(run.substr(from, to == std::string_view::npos ? to : to - from));
    if (to == std::string_view::npos) {
      break;
    }
    from = to + 1;
  }
  // A doubled, leading or trailing separator makes an empty group, so shortest becomes 0, which
  // none of the forms accepts.
  std::size_t shortest = run.size();
  std::size_t longest = 0;
  for (const std::string_view group : groups) {
    for (const char c : group) {
      if (hex_digit_value(c) < 0) {
        return false;  // another separator, or no digit at all
      }
    }
    shortest = std::min(shortest, group.size());
    longest = std::max(longest, group.size());
  }
  // Colons alone allow one-digit groups: 8e:68:88:8d:90:0 is taken, its last byte 0, while
  // 8e-68-88-8d-90-0 is refused because shortest is 1.
  const bool six_groups =
      groups.size() == 6 && shortest >= 1 && longest <= 2 && (separator == ':' || shortest == 2);
  const bool three_groups = groups.size() == 3 && shortest == 4 && longest == 4 && separator != ':';
  const bool two_groups = groups.size() == 2 && shortest == 6 && longest == 6 && separator == '-';
  if (!six_groups && !three_groups && !two_groups) {
    return false;
  }
  // The address is written only once the form is certain, so a refused run leaves it untouched.
  // Each form fills exactly six bytes: 6 x 1, 3 x 2 or 2 x 3.
  std::size_t byte = 0;
  for (const std::string_view group : groups) {
    if (six_groups) {
      unsigned value = 0;
      for (const char c : group) {
        value = value * 16 + static_cast<unsigned>(hex_digit_value(c));
      }
      address[byte++] = static_cast<std::uint8_t>(value);
      continue;
    }
    // Groups here have four or six digits, so group[d + 1] exists; 888d gives 0x88, then 0x8d.
    for (std::size_t d = 0; d < group.size(); d += 2) {
      address[byte++] =
          static_cast<std::uint8_t>(hex_digit_value(group[d]) * 16 + hex_digit_value(group[d + 1]));
    }
  }
  return true;
}

std::string names_of_line(std::string_view line, bool every_decodable) {
  std::string names;
  for (std::size_t i = 0; i < line.size();) {
    // The run is taken as long as it goes and tried only as a whole: in "8e:68:88:8d:90:00." the
    // full stop belongs to the run, so the last group is "00." and nothing is named.
    std::size_t j = i;
    while (j < line.size() && is_run_byte(line[j])) {
      ++j;
    }
    HardwareAddress address;
    Station station;
    if (j > i && read_address(line.substr(i, j - i), address) &&
        decode_hardware_address(address, station) && is_named_station(station, every_decodable)) {
      char name[kStationTextCapacity];
      // Four blanks set the first name off from the line; a line with no named station yields an
      // empty string and is copied unchanged.
      names += names.empty() ? "    " : ", ";
      names.append(name, write_station_text(station, name));
    }
    // With no run at i, one byte must still be passed or the loop would not advance.
    i = j > i ? j : i + 1;
  }
  return names;
}

// The longest names of any one line in the reading at hand.
thread_local std::size_t longest_names = 0;

std::string annotated_table(std::string_view text, bool every_decodable) {
  std::string result;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    std::size_t line_end_start = line.size();
    // CRs are held back only before an LF, so that names go ahead of the whole line end: "x\r\r\n"
    // gives "x", the names, then "\r\r\n". A last line without LF keeps its CRs before the names.
    if (lf != std::string_view::npos) {
      while (line_end_start > 0 && line[line_end_start - 1] == '\r') {
        --line_end_start;
      }
      line = line.substr(0, line_end_start);
    }
    result.append(line);
    const std::string names = names_of_line(line, every_decodable);
    longest_names = std::max(longest_names, names.size());
    result += names;
    if (lf != std::string_view::npos) {
      result.append(text.substr(line_end_start, lf + 1 - line_end_start));
    }
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return result;
}

// Must skip the same blanks and marks as annotated_text does, so that the reader starts on the
// bracket seen here.
bool is_json(std::string_view text) {
  for (;;) {
    while (!text.empty() &&
           (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) {
      text.remove_prefix(1);
    }
    if (!text.starts_with(kUtf8ByteOrderMark)) {
      break;
    }
    text.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return !text.empty() && (text[0] == '[' || text[0] == '{');
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Insertion {
  // An offset into the text as it came, not into the result.
  std::size_t at;
  std::string text;
};

// An open container of the JSON, and what its members told.
struct OpenContainer {
  bool is_object = false;
  // Set by the key wherever it stands in the object, before or after the address; close() then
  // adds nothing.
  bool has_station_member = false;
  std::size_t address_end = std::string_view::npos;  // after the first named address value
  std::string member;                                // the member to add there
};

// The whole JSON read at once, the plain way: every rule checked where it applies.
struct WholeJson {
  std::string_view text;
  bool every_decodable = false;
  // The next byte to read. After a refusal it stays on the refused byte, or at the text's end if
  // that came first.
  std::size_t at = 0;
  std::vector<OpenContainer> open;
  std::vector<Insertion> insertions;

  bool more() const { return at < text.size(); }
  // Needs more() to hold.
  char here() const { return text[at]; }
  void skip_blanks() {
    while (more() && is_blank(here())) {
      ++at;
    }
  }

  // A string from its quote; false at a refused byte (`at` is then on it) or the text's end.
  // `decoded` gets a key's text, escapes decoded; `written` the text as written.
  bool string(std::string& decoded, std::string& written) {
    ++at;
    while (more()) {
      const char c = here();
      if (c == '"') {
        ++at;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return false;
      }
      written += c;
      if (c != '\\') {
        decoded += c;
        ++at;
        continue;
      }
      ++at;
      if (!more()) {
        return false;
      }
      const char e = here();
      written += e;
      if (e == 'u') {
        unsigned unit = 0;
        // Steps before each digit, so it ends on the fourth and the common ++at below leaves the
        // escape.
        for (int i = 0; i < 4; ++i) {
          ++at;
          if (!more() || hex_digit_value(here()) < 0) {
            return false;
          }
          written += here();
          unit = unit * 16 + static_cast<unsigned>(hex_digit_value(here()));
        }
        decoded += unit < 0x80 ? static_cast<char>(unit) : '\x01';
      } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
        decoded += e == '"' || e == '\\' || e == '/' ? e : '\x01';
      } else {
        return false;
      }
      ++at;
    }
    return false;
  }

  bool digits() {
    const std::size_t start = at;
    while (more() && here() >= '0' && here() <= '9') {
      ++at;
    }
    return at > start;
  }

  bool number() {
    if (here() == '-') {
      ++at;
    }
    if (!more()) {
      return false;
    }
    // A leading zero stands alone: of 012 only the 0 is taken, and the caller then meets 1 where a
    // comma or bracket belongs.
    if (here() == '0') {
      ++at;
    } else if (!digits()) {
      return false;
    }
    if (more() && here() == '.') {
      ++at;
      if (!digits()) {
        return false;
      }
    }
    if (more() && (here() == 'e' || here() == 'E')) {
      ++at;
      if (more() && (here() == '+' || here() == '-')) {
        ++at;
      }
      if (!digits()) {
        return false;
      }
    }
    return true;
  }

  bool word() {
    for (const std::string_view word : {"true", "false", "null"}) {
      // The three words differ in their first letter, so that settles which is meant; "trux"
      // leaves `at` on the x.
      if (here() == word[0]) {
        for (const char c : word) {
          if (!more() || here() != c) {
            return false;
          }
          ++at;
        }
        return true;
      }
    }
    return false;
  }

  // ",", then for a key first on its line (spaces and tabs alone before it, 256 at the
  // most) the line end before it and the same indentation.
  std::string separator(std::size_t key_at) const {
    // In a text starting {, LF, two blanks and a key, key_at is 4 and line_start 2, so the result
    // is a comma, LF and two blanks.
    std::size_t line_start = key_at;
    while (line_start > 0 && (text[line_start - 1] == ' ' || text[line_start - 1] == '\t')) {
      --line_start;
    }
    if (line_start == 0 || text[line_start - 1] != '\n' || key_at - line_start > 256) {
      return ", ";
    }
    const bool crlf = line_start >= 2 && text[line_start - 2] == '\r';
    return (crlf ? ",\r\n" : ",\n") + std::string(text.substr(line_start, key_at - line_start));
  }

  void note_member(std::size_t key_at, const std::string& key, const std::string& value) {
    OpenContainer& object = open.back();
    if (key == "station") {
      object.has_station_member = true;
    }
    HardwareAddress address;
    Station station;
    // The first named address wins. The value comes as written, so one spelled with escapes is
    // refused by read_address.
    if (object.has_station_member || object.address_end != std::string_view::npos ||
        !read_address(value, address) || !decode_hardware_address(address, station) ||
        !is_named_station(station, every_decodable)) {
      return;
    }
    // The string's closing quote has been read already, so the new member goes right after it.
    object.address_end = at;
    object.member = separator(key_at);
    append_station_member(station, object.member);
  }

  void close() {
    const OpenContainer& closed = open.back();
    // Decided only now, as a "station" key may follow the address. `at` must still be on the
    // closing bracket, since the distance is measured to it; 65536 bytes still pass.
    if (closed.is_object && !closed.has_station_member &&
        closed.address_end != std::string_view::npos && at - closed.address_end <= 65536) {
      insertions.push_back({closed.address_end, closed.member});
    }
    open.pop_back();
  }

  // One value after another; returns where a byte breaks the grammar, or the text's end.
  std::size_t read() {
    bool first_document = true;
    for (;;) {
      // A document: blanks before it; after the first, at least one, and an object or array.
      const std::size_t before = at;
      skip_blanks();
      if (!more()) {
        return text.size();
      }
      // "{}{}" stops at the second brace for want of a blank, and "{} 5" stops at the 5.
      if (!first_document && (at == before || (here() != '{' && here() != '['))) {
        return at;
      }
      first_document = false;
      for (bool document_over = false; !document_over;) {
        // A value, after a key and colon inside an object.
        std::size_t key_at = std::string_view::npos;
        std::string key;
        if (!open.empty() && open.back().is_object) {
          skip_blanks();
          if (!more()) {
            return text.size();
          }
          if (here() != '"') {
            return at;
          }
          key_at = at;
          std::string written;
          if (!string(key, written)) {
            return more() ? at : text.size();
          }
          // Marked at the key, so a station whose value is a number or a container counts too;
          // note_member sees string values alone.
          if (key == "station") {
            open.back().has_station_member = true;
          }
          skip_blanks();
          if (!more()) {
            return text.size();
          }
          if (here() != ':') {
            return at;
          }
          ++at;
        }
        skip_blanks();
        if (!more()) {
          return text.size();
        }
        const char c = here();
        bool empty_container = false;
        if (c == '{' || c == '[') {
          if (open.size() == kJsonDepthLimit) {
            return at;  // nested deeper than the reader goes
          }
          OpenContainer container;
          container.is_object = c == '{';
          open.push_back(container);
          ++at;
          skip_blanks();
          if (!more()) {
            return text.size();
          }
          if (here() != (c == '{' ? '}' : ']')) {
            continue;  // its first member or element
          }
          empty_container = true;
          close();
          ++at;
        } else if (c == '"') {
          std::string decoded;
          std::string written;
          if (!string(decoded, written)) {
            return more() ? at : text.size();
          }
          // Array elements have no key, so addresses among them get no member.
          if (key_at != std::string_view::npos) {
            note_member(key_at, key, written);
          }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
          if (!number()) {
            return more() ? at : text.size();
          }
        } else if (!word()) {
          return more() ? at : text.size();
        }
        (void)empty_container;
        // After a value: a comma and the next, or the ends of containers.
        for (;;) {
          // Each pass ends one container, so "]}}" unwinds here. After a comma the outer loop
          // demands another value, and "[1,]" stops at its bracket.
          if (open.empty()) {
            document_over = true;  // the blanks after it are the next document's
            break;
          }
          skip_blanks();
          if (!more()) {
            return text.size();
          }
          if (here() == ',') {
            ++at;
            break;
          }
          if (here() != (open.back().is_object ? '}' : ']')) {
            return at;
          }
          close();
          ++at;
        }
      }
    }
  }
};

std::string annotated_text(std::string_view text, bool every_decodable) {
  if (!is_json(text)) {
    return annotated_table(text, every_decodable);
  }
  // The blanks and marks before the JSON, as they came.
  std::size_t start = 0;
  // The reader skips blanks but not marks, so it has to start beyond them; they are still copied,
  // as copying begins at 0.
  while (start < text.size() &&
         (is_blank(text[start]) || text.substr(start).starts_with(kUtf8ByteOrderMark))) {
    start += is_blank(text[start]) ? 1 : kUtf8ByteOrderMark.size();
  }
  WholeJson json;
  json.text = text;
  json.every_decodable = every_decodable;
  json.at = start;
  const std::size_t broken_at = json.read();
  // Inner objects close before outer ones whose address may stand earlier, so insertions can be
  // out of order, and the copying below needs rising positions.
  std::sort(json.insertions.begin(), json.insertions.end(),
            [](const Insertion& a, const Insertion& b) { return a.at < b.at; });
  std::string result;
  std::size_t copied = 0;
  for (const Insertion& insertion : json.insertions) {
    result.append(text.substr(copied, insertion.at - copied));
    result += insertion.text;
    copied = insertion.at;
  }
  result.append(text.substr(copied, broken_at - copied));
  // The rest starts at the refused byte, even in mid-line. Objects still open there got no member;
  // after sound or merely cut-off JSON the rest is empty.
  return result + annotated_table(text.substr(broken_at), every_decodable);
}

}  // namespace

std::string annotated_whole(std::string_view text, bool every_decodable, std::size_t& most_names) {
  // Without the reset, the longest names of an earlier call on this thread would carry over.
  longest_names = 0;
  std::string result = annotated_whole(text, every_decodable);
  most_names = longest_names;
  return result;
}

std::string annotated_whole(std::string_view text, bool every_decodable) {
  const bool little_endian = text.starts_with(kUtf16LeByteOrderMark);
  if (!little_endian && !text.starts_with(kUtf16BeByteOrderMark)) {
    return annotated_text(text, every_decodable);
  }
  const ByteOrder order = little_endian ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian;
  Utf16Decoder decoder;
  decoder.order = order;
  std::string decoded;
  // Both marks are two bytes long, so one size serves either order.
  decode_utf16(decoder, text.substr(kUtf16LeByteOrderMark.size()), decoded);
  const int left_over = finish_utf16(decoder, decoded);
  Utf16Encoder encoder;
  encoder.order = order;
  // The mark was cut off before decoding, so it is put back as it came.
  std::string result(text.substr(0, kUtf16LeByteOrderMark.size()));
  encode_utf16(encoder, annotated_text(decoded, every_decodable), result);
  // A negative value means no byte was left over; otherwise the odd last byte is returned
  // unchanged at the end.
  if (left_over >= 0) {
    result += static_cast<char>(left_over);
  }
  return result;
}

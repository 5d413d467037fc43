#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/hardware_address.h"

// JSON (`ip -j neigh`, `ip -j monitor`, `jq -c`, PowerShell's ConvertTo-Json) read as it
// streams, checked against RFC 8259, and written on unchanged as it comes, but that in each
// object the first member whose value is a string holding exactly the address of a named
// station (station_rule.h) is followed by a member of its own:
//   "station": {"callsign": "N0CALL", "ssid": 7, "port": 2}
// so long as the object has no "station" member of its own (no member name twice) and closes
// within kJsonHoldLimit bytes of that value: what follows the value is held until then. Where
// the member's key stands first on its line, the new member goes on a line of its own at the
// same indentation, with the line end of the line before; elsewhere it follows on its line.
//
// Values one after another with blanks between, as JSON Lines has objects and arrays, are
// JSON too. At the first byte that breaks the grammar the JSON is over: everything before it
// is written as it came (with the members added to the objects that closed), and the rest of
// the input is no JSON. A value nested more than kJsonDepthLimit levels deep breaks it too, at
// the bracket that opens the level beyond, so that memory stays bounded, a byte a level beside
// the bytes held; no depth reaches the call stack.

constexpr std::size_t kJsonHoldLimit = 65536;
constexpr std::size_t kJsonDepthLimit = 1024;

// The blanks JSON allows between its tokens: space, tab, LF and CR.
constexpr bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct JsonStream {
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
  enum class Token : std::uint8_t { kNone, kString, kNumber, kLiteral };

  // A pending member: its station and place, where it goes in `held`, and its object's level.
  struct Pending {
    std::size_t level;
    std::size_t held_at;
    std::uint64_t input_at;  // the input's offset right after the address value
    Station station;
    bool own_line;  // on a line of its own, after `indent`
    bool crlf;
    std::string indent;
  };

  bool every_decodable = false;

  // The grammar: the open containers (Level bits each) and what comes next.
  std::vector<std::uint8_t> levels;
  Expect expect = Expect::kValue;
  bool blank_after_document = false;
  bool seen_document = false;
  bool broken = false;

  // The token at hand.
  Token token = Token::kNone;
  std::uint8_t number_state = 0;
  const char* literal = nullptr;  // the rest of true, false or null still to come
  bool string_is_key = false;
  bool value_of_member = false;  // the string at hand is a member's value
  std::uint8_t escape = 0;       // 1 after '\', 2-5 while \u has hex digits to come
  std::uint32_t escaped_unit = 0;
  char text[18] = {};           // a key decoded, or a member's value as written
  std::size_t text_length = 0;  // may pass the room in `text`

  // Where a key stands: first on its line, after this indentation, or not.
  bool line_blank = false;  // nothing but spaces and tabs since the last LF
  bool line_after_crlf = false;
  bool previous_cr = false;
  std::string line_indent;  // those spaces and tabs
  // While they lie whole in the piece at hand, where: `line_indent` is then written only as
  // the piece ends.
  bool indent_in_piece = false;
  std::size_t indent_at = 0;
  std::size_t indent_length = 0;
  bool key_first_on_line = false;
  bool key_line_crlf = false;
  // The key's indentation is `line_indent` until a line ends between the key and its value;
  // it is then kept here.
  bool key_indent_kept = false;
  std::string key_indent;

  // Output after the first pending member's place, until its object decides it.
  std::vector<Pending> pending;
  std::string held;
  std::string member;              // room to write a member in, kept from one to the next
  std::uint64_t input_offset = 0;  // of the piece at hand's first byte
};

// Reads `text` and appends to `out` what can be written yet. Returns how much of `text` was
// JSON: all of it, or less when a byte broke the grammar (`broken` is then set, and the rest,
// from that byte on, is not JSON).
std::size_t read_json(JsonStream& json, std::string_view text, std::string& out);

// At the end of the input: writes what is held, adding no member to an object never closed.
void finish_json(JsonStream& json, std::string& out);

// Whether what was read is whole JSON: one value or more, each complete, and no break.
bool is_complete_json(const JsonStream& json);

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/hardware_address.h"
#include "lookup/json_grammar.h"
#include "lookup/listed_stations.h"

// JSON (`ip -j neigh`, `ip -j monitor`, `jq -c`, PowerShell's ConvertTo-Json) read as it
// streams, checked against RFC 8259 (json_grammar.h), and written on unchanged as it comes, but
// that in each object the first member whose value is a string holding exactly the address of a
// named station (station_rule.h) is followed by a member of its own:
//   "station": {"callsign": "N0CALL", "ssid": 7, "port": 2}
// and, with a net's lists, where the object's first IPv4 address value is one the lists give
// another station, or the station is given another, by what the lists give instead:
//   "listed": {"ip": "44.0.0.3", "callsign": "N0CALL", "ssid": 1, "port": 1}
// so long as the object has no "station" member of its own (no member name twice) and closes
// within kJsonHoldLimit bytes of that value: what follows the value is held until then. Where
// the member's key stands first on its line, the new member goes on a line of its own at the
// same indentation, with the line end of the line before; elsewhere it follows on its line.
//
// Values one after another with blanks between, as JSON Lines has objects and arrays, are
// JSON too. At the first byte that breaks the grammar the JSON is over: everything before it
// is written as it came (with the members added to the objects that closed), and the rest of
// the input is no JSON. A value nested more than kJsonDepthLimit levels deep breaks it too, at
// the bracket that opens the level beyond, so that memory stays bounded, two bytes a level
// beside the bytes held; no depth reaches the call stack.

constexpr std::size_t kJsonHoldLimit = 65536;

// What the naming keeps as it streams: the open objects' flags, the members waiting for their
// objects to close and the output held behind them, and the layout of the line at hand.
struct JsonNaming {
  // A pending member: its station and place, where it goes in `held`, and its object's level.
  struct Pending {
    std::size_t level;
    std::size_t held_at;
    std::uint64_t input_at;  // the input's offset right after the address value
    Station station;
    HardwareAddress address;
    bool own_line;  // on a line of its own, after `indent`
    bool crlf;
    std::string indent;
  };

  StationNaming stations;            // which addresses are named
  std::vector<std::uint8_t> levels;  // each open object's flags
  // With lists: each open object's first IPv4 address among its members' values, 0 for none,
  // which a station member is held to ("listed" beside it where the lists pair them
  // otherwise).
  std::vector<std::uint32_t> level_ips;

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
  // The input offset of the token that stands first on its line, where the latest one does.
  std::uint64_t first_on_line_at = ~std::uint64_t{0};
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

struct JsonStream {
  JsonGrammar grammar;
  JsonNaming naming;
};

// Reads `text` and appends to `out` what can be written yet. Returns how much of `text` was
// JSON: all of it, or less when a byte broke the grammar (the grammar's `broken` is then set,
// and the rest, from that byte on, is not JSON).
std::size_t read_json(JsonStream& json, std::string_view text, std::string& out);

// At the end of the input: writes what is held, adding no member to an object never closed.
void finish_json(JsonStream& json, std::string& out);

// Whether what was read is whole JSON: one value or more, each complete, and no break.
bool is_complete_json(const JsonStream& json);

#include "lookup/json_stream.h"

#include <algorithm>
#include <cstring>

#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "list/ipv4_address.h"
#include "lookup/address_forms.h"
#include "lookup/byte_classes.h"

namespace {

// What each open container is, to the naming.
enum Level : std::uint8_t {
  kHasStation = 2,     // an object with a "station" member of its own
  kAddressSeen = 4,    // an object whose first address member was met
  kMemberPending = 8,  // ... and whose new member waits for its end
};

constexpr std::uint64_t kNoPlace = ~std::uint64_t{0};
constexpr std::size_t kLongestIndent = 256;  // a key after more stands as if mid-line
constexpr std::string_view kStationKey = "station";

// The oldest pending member is given up: what is held before the next one is written.
void give_up_oldest(JsonNaming& naming, std::string& out) {
  const JsonNaming::Pending& oldest = naming.pending.front();
  naming.levels[oldest.level] &= static_cast<std::uint8_t>(~kMemberPending);
  const std::size_t end =
      naming.pending.size() > 1 ? naming.pending[1].held_at : naming.held.size();
  out.append(naming.held, 0, end);
  naming.held.erase(0, end);
  naming.pending.erase(naming.pending.begin());
  for (JsonNaming::Pending& later : naming.pending) {
    later.held_at -= end;
  }
}

// The member that the object at the top closes with is added, or not; then, when nothing is
// pending any more, what was held is written.
void settle_latest(JsonNaming& naming, std::string& out, std::uint64_t close_at, bool add,
                   std::uint32_t object_ip = 0) {
  const JsonNaming::Pending& latest = naming.pending.back();
  naming.levels[latest.level] &= static_cast<std::uint8_t>(~kMemberPending);
  const bool alone = naming.pending.size() == 1 && naming.held.empty();
  if (add && close_at - latest.input_at <= kJsonHoldLimit) {
    // ",", then for a key first on its line the line end and the key's indentation; straight
    // to the output when nothing was held after the value.
    std::string& member = alone ? out : naming.member;
    if (!alone) {
      member.clear();
    }
    member += latest.own_line ? (latest.crlf ? std::string_view(",\r\n") : std::string_view(",\n"))
                              : std::string_view(", ");
    if (latest.own_line) {
      member += latest.indent;
    }
    append_station_member(latest.station, member);
    if (object_ip != 0 && naming.stations.listed != nullptr) {
      if (const auto listed = naming.stations.listed->disagreement(object_ip, latest.address)) {
        member += latest.own_line
                      ? (latest.crlf ? std::string_view(",\r\n") : std::string_view(",\n"))
                      : std::string_view(", ");
        if (latest.own_line) {
          member += latest.indent;
        }
        append_listed_member(*listed, member);
      }
    }
    if (!alone) {
      naming.held.insert(latest.held_at, member);
    }
  }
  naming.pending.pop_back();
  if (naming.pending.empty() && !alone) {
    out.append(naming.held);
    naming.held.clear();
  }
}

void give_up_all(JsonNaming& naming, std::string& out) {
  while (!naming.pending.empty()) {
    give_up_oldest(naming, out);
  }
}

// What the lookup does with the grammar's events over one piece (the visitor of
// json_grammar.h): it writes the piece on as it came, holds what follows an address member
// until that member's object decides it, and adds the station member.
struct Namer {
  JsonNaming& naming;
  std::string_view text;  // the piece at hand
  std::string& out;
  std::size_t unwritten = 0;

  // The bytes of the piece up to `end` on their way: to `out`, or held while a member is
  // pending.
  void write_to(std::size_t end) {
    std::string& to = naming.pending.empty() ? out : naming.held;
    to.append(text.substr(unwritten, end - unwritten));
    unwritten = end;
  }

  // The indentation of the line at hand.
  std::string_view line_indent() const {
    return naming.indent_in_piece ? text.substr(naming.indent_at, naming.indent_length)
                                  : std::string_view(naming.line_indent);
  }

  // The layout of the line, for where a new member goes.
  void on_spaces(std::string_view, std::size_t start, std::size_t end) {
    naming.previous_cr = false;
    if (naming.line_blank && naming.line_indent.empty() && !naming.indent_in_piece) {
      naming.indent_in_piece = true;  // as most are
      naming.indent_at = start;
      naming.indent_length = std::min(end - start, kLongestIndent + 1);
    } else if (naming.line_blank && naming.line_indent.size() <= kLongestIndent) {
      // Begun in the piece before: no other byte comes between two runs on a blank line.
      const std::size_t room = kLongestIndent + 1 - naming.line_indent.size();
      naming.line_indent.append(text.substr(start, std::min(end - start, room)));
    }
  }
  void on_line_feed(std::string_view, bool after_cr, bool between_key_and_value) {
    if (between_key_and_value && naming.key_first_on_line && !naming.key_indent_kept) {
      naming.key_indent = line_indent();
      naming.key_indent_kept = true;
    }
    naming.line_blank = true;
    naming.line_after_crlf = after_cr || naming.previous_cr;
    naming.line_indent.clear();
    naming.indent_in_piece = false;
    naming.previous_cr = false;
  }
  void on_carriage_return() {
    naming.line_blank = false;
    naming.previous_cr = true;
  }
  // Whether the token stands first on its line is noted by its place; the line's state is
  // then spent.
  void on_token_after_blanks(std::string_view, std::size_t at) {
    naming.first_on_line_at = naming.line_blank && line_indent().size() <= kLongestIndent
                                  ? naming.input_offset + at
                                  : kNoPlace;
    naming.line_blank = false;
    naming.previous_cr = false;
  }

  void on_open(bool object) {
    if (object) {
      naming.levels.push_back(0);
      naming.level_ips.push_back(0);
    }
  }
  void on_close(std::size_t at, bool object) {
    if (!object) {
      return;
    }
    if ((naming.levels.back() & kMemberPending) != 0) {
      // With nothing set aside since the value, the member goes out now and what follows the
      // value after it, as it is written on; otherwise the member goes among what is held.
      if (naming.pending.size() > 1 || !naming.held.empty()) {
        write_to(at);
      }
      settle_latest(naming, out, naming.input_offset + at, true, naming.level_ips.back());
    }
    naming.levels.pop_back();
    naming.level_ips.pop_back();
  }

  void on_key_start(std::size_t at) {
    const bool first_on_line = naming.first_on_line_at == naming.input_offset + at;
    naming.key_first_on_line = first_on_line;
    if (first_on_line) {
      naming.key_line_crlf = naming.line_after_crlf;
      naming.key_indent_kept = false;
    }
  }

  // The rule for which member is named: in each object, the first member whose value is a
  // string holding exactly the address of a named station, so long as the object has no
  // "station" member of its own. A "station" key that comes after such a value takes the
  // member back.
  void on_key(std::size_t after, std::string_view key, bool cut) {
    // Compared at a fixed length, which the compiler makes a few loads: "ifIndex" and other
    // keys of its length are common.
    if (cut || key.size() != kStationKey.size() ||
        std::memcmp(key.data(), kStationKey.data(), kStationKey.size()) != 0) {
      return;
    }
    std::uint8_t& level = naming.levels.back();
    if ((level & kMemberPending) != 0) {
      write_to(after);
      settle_latest(naming, out, 0, false);
    }
    level |= kHasStation;
  }
  // An address in an array, or a document of its own, names nothing: naming it is a change
  // here alone.
  void on_other_string(std::size_t, std::string_view, bool) {}
  void on_member_string(std::size_t after, std::string_view value, bool cut) {
    if (naming.stations.listed != nullptr && !cut) {
      take_member_ipv4(value);
    }
    // Most values are no address by their length, or, as IPv4 addresses, by a dot among their
    // first bytes where no form has one.
    if (cut || (naming.levels.back() & (kHasStation | kAddressSeen)) != 0 ||
        value.size() < kShortestAddressRun || value.size() > kLongestAddressRun ||
        !may_start_address(value)) {
      return;
    }
    take_member_address(after, value);
  }

  // With lists: the object's first member value that is an IPv4 address is its row's.
  [[gnu::noinline]] void take_member_ipv4(std::string_view value) {
    std::uint32_t& ip = naming.level_ips.back();
    if (ip != 0 || value.size() < 7 || value.size() > kLongestIpv4Text) {
      return;
    }
    const Ipv4Reading reading = read_ipv4(value);
    if (reading.fault == Ipv4Reading::Fault::kNone && reading.address != 0) {
      ip = reading.address;
    }
  }

  // A member's string value that may be an address: where it is a named station's, the
  // member waits for its object's close. Kept out of line: the values that are no address are
  // then passed over with no registers saved for this.
  [[gnu::noinline]] void take_member_address(std::size_t after, std::string_view value) {
    HardwareAddress address;
    Station station;
    if (!parse_address_run(value, address) ||
        !decode_station_as_named(address, naming.stations, station)) {
      return;
    }
    naming.levels.back() |= kAddressSeen | kMemberPending;
    write_to(after);
    // Made in place: most members follow their key on its line and keep no indentation.
    JsonNaming::Pending& member = naming.pending.emplace_back();
    member.level = naming.levels.size() - 1;
    member.held_at = naming.held.size();
    member.input_at = naming.input_offset + after;
    member.station = station;
    member.address = address;
    member.own_line = naming.key_first_on_line;
    member.crlf = naming.key_line_crlf;
    if (naming.key_first_on_line) {
      member.indent.assign(naming.key_indent_kept ? std::string_view(naming.key_indent)
                                                  : line_indent());
    }
  }
};

}  // namespace

std::size_t read_json(JsonStream& json, std::string_view text, std::string& out) {
  if (json.grammar.broken) {
    return 0;
  }
  JsonNaming& naming = json.naming;
  Namer namer{naming, text, out};
  const Stop stop = read_json_grammar(json.grammar, namer, text);
  if (stop.refused) {
    namer.write_to(stop.at);
    give_up_all(naming, out);
    return stop.at;
  }
  namer.write_to(text.size());
  if (naming.indent_in_piece) {
    naming.line_indent.assign(namer.line_indent());
    naming.indent_in_piece = false;
  }
  naming.input_offset += text.size();
  // A member whose object is still open so long after its value is given up: what is held
  // stays bounded.
  while (!naming.pending.empty() &&
         naming.input_offset - naming.pending.front().input_at > kJsonHoldLimit) {
    give_up_oldest(naming, out);
  }
  return text.size();
}

void finish_json(JsonStream& json, std::string& out) {
  finish_json_grammar(json.grammar);
  give_up_all(json.naming, out);
}

bool is_complete_json(const JsonStream& json) { return is_complete_json_grammar(json.grammar); }

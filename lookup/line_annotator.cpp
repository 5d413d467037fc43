#include "lookup/line_annotator.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "list/ipv4_address.h"
#include "lookup/byte_classes.h"
#include "lookup/run_finder.h"

namespace {

// A named station's text joins its line's names: four spaces before the first, ", " before
// each other.
void append_name(const Station& station, bool first, std::string& names) {
  char text[4 + kStationTextCapacity] = {};
  std::memcpy(text, first ? "    " : ",   ", 4);
  const std::size_t lead_in = first ? 4 : 2;
  const std::size_t length = lead_in + write_station_text(station, text + lead_in);
  // The whole room is copied and the rest cut off: a copy of one size, where one of the
  // text's own size would hang on a branch that its length leaves to chance.
  names.append(text, sizeof text);
  names.resize(names.size() - (sizeof text - length));
}

constexpr bool is_ipv4_byte(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// What a line's tail keeps: the look back, and a carried run's bytes before it, and the byte
// before those, which tells whether a word at the look back's start begins there.
constexpr std::size_t kLineTailKept = kRowAddressLookBack + kLongestAddressRun + 1;

// The IP address of the row at hand: the last IPv4 address before the run that starts at
// `run_start` of `text`, on its line and at most kRowAddressLookBack bytes before it, the line's
// tail from the pieces before included (less the last `run_in_tail` bytes, a carried run's
// own). Read backwards from the run, word by word, so that a row costs the bytes between the
// two; a word that may begin before the look back is none.
std::optional<std::uint32_t> row_ip(const LineAnnotator& a, std::string_view text,
                                    std::size_t run_start, std::size_t run_in_tail) {
  const std::string_view near = text.substr(0, run_start);
  const std::string_view far =
      std::string_view(a.line_tail)
          .substr(0, a.line_tail.size() - std::min(run_in_tail, a.line_tail.size()));
  const std::size_t total = far.size() + near.size();
  const std::size_t lower = total > kRowAddressLookBack ? total - kRowAddressLookBack : 0;
  const auto at = [&](std::size_t i) { return i < far.size() ? far[i] : near[i - far.size()]; };
  // Whether a word that reaches the look back's start may go on before it.
  const bool cut_at_lower = lower > 0 ? is_ipv4_byte(at(lower - 1)) : a.line_tail_cut;
  if (lower >= far.size()) {
    // As most rows are: all of it in the piece at hand, read there.
    const char* const first = near.data() + (lower - far.size());
    const char* end = near.data() + near.size();
    while (end > first) {
      if (end[-1] == '\n') {
        return std::nullopt;
      }
      if (!is_ipv4_byte(end[-1])) {
        --end;
        continue;
      }
      const char* start = end - 1;
      while (start > first && is_ipv4_byte(start[-1])) {
        --start;
      }
      if (start == first && cut_at_lower) {
        return std::nullopt;
      }
      const auto length = static_cast<std::size_t>(end - start);
      if (length <= kLongestIpv4Text) {
        const Ipv4Reading reading = read_ipv4(std::string_view(start, length));
        if (reading.fault == Ipv4Reading::Fault::kNone) {
          return reading.address;
        }
      }
      end = start;
    }
    return std::nullopt;
  }
  std::size_t end = total;
  while (end > lower) {
    const char c = at(end - 1);
    if (c == '\n') {
      return std::nullopt;
    }
    if (!is_ipv4_byte(c)) {
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > lower && is_ipv4_byte(at(start - 1))) {
      --start;
    }
    if (start == lower && cut_at_lower) {
      return std::nullopt;
    }
    char word[kLongestIpv4Text];
    if (end - start <= sizeof word) {
      for (std::size_t i = start; i < end; ++i) {
        word[i - start] = at(i);
      }
      const Ipv4Reading reading = read_ipv4(std::string_view(word, end - start));
      if (reading.fault == Ipv4Reading::Fault::kNone) {
        return reading.address;
      }
    }
    end = start;
  }
  return std::nullopt;
}

// With lists: what they give instead of the row's pairing, after the station's name. Out of
// line, for the naming by shape passes it over.
[[gnu::noinline]] void note_row(const LineAnnotator& a, std::string_view text,
                                std::size_t run_start, std::size_t run_in_tail,
                                const HardwareAddress& address, std::string& names) {
  const std::optional<std::uint32_t> ip = row_ip(a, text, run_start, run_in_tail);
  if (!ip.has_value()) {
    return;
  }
  if (const auto listed = a.stations.listed->disagreement(*ip, address)) {
    append_disagreement(address, *listed, names);
  }
}

// With lists, the line's last bytes are kept as a piece ends, for the rows that go on.
void keep_line_tail(LineAnnotator& a, std::string_view text) {
  const std::size_t from = text.size() > kLineTailKept ? text.size() - kLineTailKept : 0;
  const std::string_view last = text.substr(from);
  const std::size_t line_feed = last.rfind('\n');
  if (line_feed != std::string_view::npos) {
    a.line_tail.assign(last.substr(line_feed + 1));
    a.line_tail_cut = false;
  } else if (from > 0) {
    a.line_tail.assign(last);
    a.line_tail_cut = true;
  } else {
    a.line_tail.append(last);
    if (a.line_tail.size() > kLineTailKept) {
      a.line_tail.erase(0, a.line_tail.size() - kLineTailKept);
      a.line_tail_cut = true;
    }
  }
}

// A run carried over pieces, whose last `in_tail` bytes came before the piece at hand.
void take_run(LineAnnotator& a, std::string_view run, std::size_t in_tail) {
  HardwareAddress address;
  Station station;
  if (parse_address_run(run, address) && decode_station_as_named(address, a.stations, station)) {
    append_name(station, a.names.empty(), a.names);
    if (a.stations.listed != nullptr) {
      note_row(a, {}, 0, in_tail, address, a.names);
    }
  }
}

// Reads a run the finder found, whose end may be left to the reading to check: whether it is
// a named station's address.
bool read_found_run(const LineAnnotator& a, std::string_view text, FoundRun& run, Station& station,
                    HardwareAddress& address) {
  if (!parse_address_run(text.substr(run.start, run.end - run.start), address)) {
    const std::size_t guessed_end = run.end;
    settle_run_end(text, run);
    if (run.end == guessed_end ||
        !parse_address_run(text.substr(run.start, run.end - run.start), address)) {
      return false;
    }
  }
  return decode_station_as_named(address, a.stations, station);
}

// Keeps what a run that goes on into the next piece needs: its first bytes, as many as an
// address can have, and its length.
void carry(CarriedRun& run, std::string_view part) {
  if (run.length < sizeof run.head) {
    const std::size_t room = sizeof run.head - run.length;
    part.copy(run.head + run.length, part.size() < room ? part.size() : room);
  }
  run.length += part.size();
}

// A carried run has ended, its last `in_piece` bytes in the piece at hand: read, if it may be
// an address.
void end_carried_run(LineAnnotator& a, std::size_t in_piece) {
  if (!a.carried.ruled_out && a.carried.length <= kLongestAddressRun) {
    take_run(a, std::string_view(a.carried.head, a.carried.length), a.carried.length - in_piece);
  }
  a.carried = {};
}

// The run carried from the piece before goes on at the start of this one: where it ends, or
// text.size() when it goes on into the next piece too.
std::size_t resume_carried_run(LineAnnotator& a, std::string_view text) {
  const std::size_t end = end_of_run(text, 0);
  carry(a.carried, text.substr(0, end));
  if (end < text.size()) {
    end_carried_run(a, end);
  }
  return end;
}

// Held CRs may be of any number: they go out in pieces, each drained when it can be.
void write_held_crs(LineAnnotator& a, std::string& out) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  while (a.held_crs > 0) {
    const std::size_t crs = std::min(a.held_crs, kPiece);
    out.append(crs, '\r');
    a.held_crs -= crs;
    if (a.drain.write != nullptr && out.size() >= kPiece) {
      a.drain.write(a.drain.context, out);
    }
  }
}

// CRs that ended the piece before are a line's end only if an LF follows them: where the
// piece's CRs end, text.size() when they fill it.
std::size_t resume_held_crs(LineAnnotator& a, std::string_view text, std::string& out) {
  const std::size_t crs = std::min(text.find_first_not_of('\r'), text.size());
  if (crs == text.size()) {
    a.held_crs += crs;
  } else if (text[crs] != '\n') {
    write_held_crs(a, out);
  }
  return crs;
}

// Most lines end within some thirty bytes of their station: with SSE2 (every x86-64) those
// are looked at sixteen at a time before memchr, whose setup costs more than such a search.
[[gnu::always_inline]] inline std::size_t find_line_feed(std::string_view text, std::size_t from) {
  if (find_in_blocks<true>(text.substr(0, std::min(text.size(), from + 32)), from,
                           kLineFeedClass)) {
    return from;
  }
  return std::min(text.find('\n', from), text.size());
}

// The names go before the line's end, the LF at `line_feed` and every CR right before it:
// writes the text up to there. Returns the first byte not yet written.
std::size_t write_to_line_end(std::string_view text, std::size_t unwritten, std::size_t line_feed,
                              std::string& out) {
  std::size_t names_at = line_feed;
  while (names_at > unwritten && text[names_at - 1] == '\r') {
    --names_at;
  }
  out.append(text.substr(unwritten, names_at - unwritten));
  return names_at;
}

// Writes the text up to the line's end, then the names held for it.
std::size_t place_names(LineAnnotator& a, std::string_view text, std::size_t unwritten,
                        std::size_t line_feed, std::string& out) {
  const std::size_t names_at = write_to_line_end(text, unwritten, line_feed, out);
  out.append(a.names);
  a.names.clear();
  if (a.held_crs > 0) {  // an LF right at the piece's start
    write_held_crs(a, out);
  }
  return names_at;
}

// Writes the rest of the piece but for the CRs that end it while names wait for the line's
// end, which they may begin.
void write_rest(LineAnnotator& a, std::string_view text, std::size_t unwritten, std::string& out) {
  std::size_t crs_start = text.size();
  while (!a.names.empty() && crs_start > unwritten && text[crs_start - 1] == '\r') {
    --crs_start;
  }
  out.append(text.substr(unwritten, crs_start - unwritten));
  a.held_crs += text.size() - crs_start;
}

}  // namespace

// The runs are found by the run finder and read by the address forms; what is kept here is
// the line ends of the lines with stations, the CRs that may begin one, and the names that
// go before it. Every other byte passes through untouched.
static void annotate_piece(LineAnnotator& a, std::string_view text, std::string& out) {
  std::size_t at = 0;  // where runs are looked for: no run begins before it
  if (a.carried.length > 0) {
    at = resume_carried_run(a, text);
    if (at == text.size()) {
      out.append(text);
      return;
    }
  }
  if (a.held_crs > 0 && resume_held_crs(a, text, out) == text.size()) {
    return;
  }
  std::size_t unwritten = 0;  // the first byte not yet appended to `out`
  // The LF of the line at hand, once it has stations. Where the piece holds it, the text is
  // written up to the line's end at the line's first station, and its names follow it in
  // `out` at once; a.names holds those of a line that ends in a later piece.
  std::size_t line_feed = a.names.empty() ? text.size() : find_line_feed(text, at);
  bool names_in_out = false;
  for (;;) {
    FoundRun run = find_run(text, at);
    if (line_feed < run.start) {
      if (!names_in_out) {  // else they are placed already
        unwritten = place_names(a, text, unwritten, line_feed, out);
      }
      names_in_out = false;
      line_feed = text.size();
    }
    if (run.reaches_end) {
      a.carried.ruled_out = run.ruled_out;
      carry(a.carried, text.substr(run.start));
      out.append(text.substr(unwritten));  // it ends in run bytes, not CRs
      return;
    }
    if (run.start == text.size()) {
      break;
    }
    Station station;
    HardwareAddress address;
    if (read_found_run(a, text, run, station, address)) {
      const bool first = !names_in_out && a.names.empty();
      if (first) {
        line_feed = find_line_feed(text, run.end);
        if (line_feed < text.size()) {
          unwritten = write_to_line_end(text, unwritten, line_feed, out);
          names_in_out = true;
        }
      }
      append_name(station, first, names_in_out ? out : a.names);
      if (a.stations.listed != nullptr) {
        note_row(a, text, run.start, 0, address, names_in_out ? out : a.names);
      }
      if (a.names.size() >= kHeldNamesLimit) {
        out.append(text.substr(unwritten, run.end - unwritten));
        unwritten = run.end;
        out.append(a.names);
        a.names.clear();
      }
    }
    at = run.end + 1;  // the byte at the run's end is no run byte
  }
  write_rest(a, text, unwritten, out);
}

void annotate_lines(LineAnnotator& a, std::string_view text, std::string& out) {
  annotate_piece(a, text, out);
  if (a.stations.listed != nullptr) {
    keep_line_tail(a, text);
  }
}

void finish_lines(LineAnnotator& a, std::string& out) {
  if (a.carried.length > 0) {
    end_carried_run(a, 0);
  }
  write_held_crs(a, out);
  out.append(a.names);
  a.names.clear();
}

#include "lookup/line_annotator.h"

#include <algorithm>
#include <cstring>

#include "encoding/station_rule.h"
#include "encoding/station_text.h"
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

void take_run(LineAnnotator& a, std::string_view run) {
  HardwareAddress address;
  Station station;
  if (parse_address_run(run, address) && decode_station_as_named(address, a.stations, station)) {
    append_name(station, a.names.empty(), a.names);
  }
}

// Reads a run the finder found, whose end may be left to the reading to check: whether it is
// a named station's address.
bool read_found_run(const LineAnnotator& a, std::string_view text, FoundRun& run,
                    Station& station) {
  HardwareAddress address;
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

// A carried run has ended: read, if it may be an address.
void end_carried_run(LineAnnotator& a) {
  if (!a.carried.ruled_out && a.carried.length <= kLongestAddressRun) {
    take_run(a, std::string_view(a.carried.head, a.carried.length));
  }
  a.carried = {};
}

// The run carried from the piece before goes on at the start of this one: where it ends, or
// text.size() when it goes on into the next piece too.
std::size_t resume_carried_run(LineAnnotator& a, std::string_view text) {
  const std::size_t end = end_of_run(text, 0);
  carry(a.carried, text.substr(0, end));
  if (end < text.size()) {
    end_carried_run(a);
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
void annotate_lines(LineAnnotator& a, std::string_view text, std::string& out) {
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
    if (read_found_run(a, text, run, station)) {
      const bool first = !names_in_out && a.names.empty();
      if (first) {
        line_feed = find_line_feed(text, run.end);
        if (line_feed < text.size()) {
          unwritten = write_to_line_end(text, unwritten, line_feed, out);
          names_in_out = true;
        }
      }
      append_name(station, first, names_in_out ? out : a.names);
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

void finish_lines(LineAnnotator& a, std::string& out) {
  if (a.carried.length > 0) {
    end_carried_run(a);
  }
  write_held_crs(a, out);
  out.append(a.names);
  a.names.clear();
}

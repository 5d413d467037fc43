#include "lookup/line_annotator.h"

#include <algorithm>
#include <cstring>

#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "lookup/run_finder.h"

namespace {

// A named station's text joins the line's names: four spaces before the first, ", " before
// each other.
void take_address(LineAnnotator& a, const HardwareAddress& address) {
  Station station;
  if (decode_hardware_address(address, station) && is_named_station(station, a.every_decodable)) {
    const bool first = a.names.empty();
    char text[4 + kStationTextCapacity];
    std::memcpy(text, first ? "    " : ",   ", 4);
    const std::size_t lead_in = first ? 4 : 2;
    a.names.append(text, lead_in + write_station_text(station, text + lead_in));
  }
}

void take_run(LineAnnotator& a, std::string_view run) {
  HardwareAddress address;
  if (parse_address_run(run, address)) {
    take_address(a, address);
  }
}

void write_names(LineAnnotator& a, std::string& out) {
  out.append(a.names);
  a.names.clear();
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

std::size_t end_of_run(std::string_view text, std::size_t at) {
  while (at < text.size() && is_address_run_byte(text[at])) {
    ++at;
  }
  return at;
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

std::size_t find_line_feed(std::string_view text, std::size_t from) {
  return std::min(text.find('\n', from), text.size());
}

}  // namespace

// The runs are found by the run finder; what is kept here is the line ends of the lines with
// stations, the CRs that may begin one, and the names that go before it. Every other byte
// passes through untouched.
void annotate_lines(LineAnnotator& a, std::string_view text, std::string& out) {
  std::size_t at = 0;         // where runs are looked for: no run begins before it
  std::size_t unwritten = 0;  // the first byte not yet appended to `out`
  if (a.carried.length > 0) {
    const std::size_t end = end_of_run(text, 0);
    carry(a.carried, text.substr(0, end));
    if (end == text.size()) {
      out.append(text);
      return;
    }
    end_carried_run(a);
    at = end;
  }
  if (a.held_crs > 0) {
    // CRs that ended the piece before are a line's end only if an LF follows them.
    const std::size_t crs = std::min(text.find_first_not_of('\r'), text.size());
    if (crs == text.size()) {
      a.held_crs += crs;
      return;
    }
    if (text[crs] != '\n') {
      write_held_crs(a, out);
    }
  }
  // The LF of the line at hand, once it has stations: their names go before it and every CR
  // right before it.
  std::size_t stop = a.names.empty() ? text.size() : find_line_feed(text, at);
  std::size_t carried_start = text.size();
  for (;;) {
    const FoundRun run = find_run(text, at);
    if (stop < run.start) {
      std::size_t names_at = stop;
      while (names_at > unwritten && text[names_at - 1] == '\r') {
        --names_at;
      }
      out.append(text.substr(unwritten, names_at - unwritten));
      write_names(a, out);
      write_held_crs(a, out);
      unwritten = names_at;
      stop = text.size();
    }
    if (run.start == text.size()) {
      break;
    }
    if (run.reaches_end) {
      carried_start = run.start;
      a.carried.ruled_out = run.ruled_out;
      break;
    }
    if (!run.ruled_out) {
      const bool had_names = !a.names.empty();
      take_run(a, text.substr(run.start, run.end - run.start));
      if (!had_names && !a.names.empty()) {
        stop = find_line_feed(text, run.end);
      }
    }
    at = run.end + 1;  // the byte at the run's end is no run byte
  }
  carry(a.carried, text.substr(carried_start));
  // CRs that end the piece may begin the line's end, when its names wait for it.
  std::size_t crs_start = text.size();
  while (!a.names.empty() && carried_start == text.size() && crs_start > unwritten &&
         text[crs_start - 1] == '\r') {
    --crs_start;
  }
  out.append(text.substr(unwritten, crs_start - unwritten));
  a.held_crs += text.size() - crs_start;
}

void finish_lines(LineAnnotator& a, std::string& out) {
  if (a.carried.length > 0) {
    end_carried_run(a);
  }
  write_held_crs(a, out);
  write_names(a, out);
}

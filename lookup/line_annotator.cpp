#include "lookup/line_annotator.h"

#include <algorithm>
#include <cstring>

#include "encoding/station_rule.h"
#include "encoding/station_text.h"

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

// Keeps the start of a run that goes on into the next piece: its first bytes, as many as
// an address can have, and its length.
void carry_run(LineAnnotator& a, std::string_view part) {
  for (const char c : part) {
    if (a.run_length < sizeof a.run) {
      a.run[a.run_length] = c;
    }
    ++a.run_length;
  }
}

void end_carried_run(LineAnnotator& a) {
  if (a.run_length <= kLongestAddressRun) {
    take_run(a, std::string_view(a.run, a.run_length));
  }
  a.run_length = 0;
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

// Whether a run is known to be no address from its first bytes: the one form with dots has
// four hex digits before its first, so a dot among the second to fourth bytes, as every IPv4
// address has, rules the run out however it goes on.
bool starts_no_address(std::string_view text, std::size_t start) {
  return (text[start + 1] == '.') + (text[start + 2] == '.') + (text[start + 3] == '.') > 0;
}

}  // namespace

// Every address is a run of at least kShortestAddressRun run bytes, so a look at every
// kShortestAddressRun-th byte meets each one, and only the runs met are read. Besides them
// only the line ends of lines with stations are looked for; every other byte passes through
// untouched.
void annotate_lines(LineAnnotator& a, std::string_view text, std::string& out) {
  std::size_t at = 0;         // the first byte not looked at
  std::size_t unwritten = 0;  // the first byte not yet appended to `out`
  // Whether the byte before `at` is in a run already found to be no address. Otherwise that
  // byte is no run byte, or `at` is the start of the piece and no run goes on into it.
  bool in_passed_run = false;
  if (a.run_length > 0) {
    const std::size_t end = end_of_run(text, 0);
    carry_run(a, text.substr(0, end));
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
  // Where the look stops: the LF of a line with stations, whose names go before it and every
  // CR right before it, or else the end of the piece.
  std::size_t stop = a.names.empty() ? text.size() : find_line_feed(text, at);
  std::size_t run_start = text.size();  // of a run that reaches the end of the piece
  for (;;) {
    const std::size_t look = at + kShortestAddressRun - 1;
    if (look >= stop) {
      if (stop == text.size()) {
        break;
      }
      std::size_t names_at = stop;
      while (names_at > unwritten && text[names_at - 1] == '\r') {
        --names_at;
      }
      out.append(text.substr(unwritten, names_at - unwritten));
      write_names(a, out);
      write_held_crs(a, out);
      unwritten = names_at;
      at = stop + 1;
      in_passed_run = false;
      stop = text.size();
      continue;
    }
    if (!is_address_run_byte(text[look])) {
      at = look + 1;
      in_passed_run = false;
      continue;
    }
    // The run's start: the run bytes right before `look`, back to `at` at the most.
    std::size_t run_bytes_before = 0;
    bool in_run = true;
    for (std::size_t back = 1; back < kShortestAddressRun; ++back) {
      in_run = in_run & is_address_run_byte(text[look - back]);
      run_bytes_before += in_run;
    }
    const std::size_t start = look - run_bytes_before;
    // The run passed over goes on, or a run that its first bytes rule out: no look for its
    // end is needed, since the next look that meets it comes back here.
    if ((start == at && in_passed_run) ||
        (start + 3 < text.size() && starts_no_address(text, start))) {
      at = look + 1;
      in_passed_run = true;
      continue;
    }
    const bool had_names = !a.names.empty();
    // Most addresses in a table are of the longest form: read in place first, such a run
    // needs no look for its end, since reading it checks every byte.
    HardwareAddress address;
    std::size_t end = start + kLongestAddressRun;
    if (end < text.size() && is_address_run_byte(text[end - 1]) &&
        !is_address_run_byte(text[end]) &&
        parse_address_run(text.substr(start, kLongestAddressRun), address)) {
      take_address(a, address);
    } else {
      end = end_of_run(text, look + 1);
      if (end == text.size()) {
        run_start = start;
        at = end;
        break;
      }
      // A run of the longest length was read in place above.
      if (end - start < kLongestAddressRun) {
        take_run(a, text.substr(start, end - start));
      }
    }
    if (!had_names && !a.names.empty()) {
      stop = find_line_feed(text, end);
    }
    at = end + 1;  // the byte at `end` is no run byte
    in_passed_run = false;
  }
  // What ends the piece may go on in the next one: run bytes may begin a run, and CRs may
  // begin a line's end.
  if (run_start == text.size()) {
    while (run_start > at && is_address_run_byte(text[run_start - 1])) {
      --run_start;
    }
  }
  carry_run(a, text.substr(run_start));
  if (run_start == at && in_passed_run) {
    a.run_length += kLongestAddressRun + 1;  // a run passed over may go on: no address
  }
  std::size_t crs_start = text.size();
  while (!a.names.empty() && run_start == text.size() && crs_start > unwritten &&
         text[crs_start - 1] == '\r') {
    --crs_start;
  }
  out.append(text.substr(unwritten, crs_start - unwritten));
  a.held_crs += text.size() - crs_start;
}

void finish_lines(LineAnnotator& a, std::string& out) {
  if (a.run_length > 0) {
    end_carried_run(a);
  }
  write_held_crs(a, out);
  write_names(a, out);
}

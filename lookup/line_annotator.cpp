#include "lookup/line_annotator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "lookup/station_rule.h"
#include "lookup/station_text.h"

namespace {

void take_address(LineAnnotator& a, const HardwareAddress& address) {
  Station station;
  if (decode_hardware_address(address, station) && is_named_station(station, a.every_decodable)) {
    a.stations.push_back(station);
  }
}

void take_run(LineAnnotator& a, std::string_view run) {
  HardwareAddress address;
  if (parse_address_run(run, address)) {
    take_address(a, address);
  }
}

// The line's stations, named: four spaces, then each station, joined by ", ".
void write_names(LineAnnotator& a, std::string& out) {
  for (std::size_t i = 0; i < a.stations.size(); ++i) {
    char text[4 + kStationTextCapacity];
    const std::size_t lead_in = i == 0 ? 4 : 2;
    std::memcpy(text, i == 0 ? "    " : ", ", lead_in);
    out.append(text, lead_in + write_station_text(a.stations[i], text + lead_in));
  }
  a.stations.clear();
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

std::size_t end_of_run(std::string_view text, std::size_t at,
                       std::size_t limit = std::string_view::npos) {
  limit = std::min(limit, text.size());
  while (at < limit && is_address_run_byte(text[at])) {
    ++at;
  }
  return at;
}

constexpr std::array<bool, 256> make_hex_digit_bytes() {
  std::array<bool, 256> bytes{};
  for (std::size_t c = 0; c < bytes.size(); ++c) {
    bytes[c] = is_ascii_hex_digit(static_cast<char>(c));
  }
  return bytes;
}

constexpr std::array<bool, 256> kHexDigitByte = make_hex_digit_bytes();

// How many hex digits stand right before `at`, counted up to one more than a first group
// can have (6).
std::size_t hex_digits_before(std::string_view text, std::size_t at) {
  std::size_t digits = 0;
  while (digits < 7 && digits < at &&
         kHexDigitByte[static_cast<unsigned char>(text[at - digits - 1])]) {
    ++digits;
  }
  return digits;
}

// The first-group lengths each separator's forms have, as bits: ':' 1 or 2 digits, '-' 2, 4
// or 6, '.' 4.
constexpr std::array<std::uint8_t, 256> make_first_groups() {
  std::array<std::uint8_t, 256> groups{};
  groups[':'] = 1 << 1 | 1 << 2;
  groups['-'] = 1 << 2 | 1 << 4 | 1 << 6;
  groups['.'] = 1 << 4;
  return groups;
}

constexpr std::array<std::uint8_t, 256> kFirstGroups = make_first_groups();

bool is_first_group(char separator, std::size_t digits) {
  return ((kFirstGroups[static_cast<unsigned char>(separator)] >> digits) & 1u) != 0;
}

void write_held_crs(LineAnnotator& a, std::string& out) {
  out.append(a.held_crs, '\r');
  a.held_crs = 0;
}

// Where a byte next stands in the piece at hand at or after a position: found with memchr,
// which is many times faster than a look at each byte, and remembered until passed.
struct NextByte {
  char byte;
  std::size_t at = std::string_view::npos;

  std::size_t find(std::string_view text, std::size_t from) {
    if (at == std::string_view::npos || (at < from && at < text.size())) {
      at = std::min(text.find(byte, from), text.size());
    }
    return at;
  }
};

// Deals with the run that a separator not yet passed stands in, and returns where to go on.
// A run that reaches the end of the piece may go on in the next one: then `goes_on` is set
// and the run's start returned.
std::size_t take_run_at(LineAnnotator& a, std::string_view text, std::size_t separator,
                        bool& goes_on) {
  // The first group: the hex digits right before the separator.
  const std::size_t digits = hex_digits_before(text, separator);
  const std::size_t start = separator - digits;
  // Within a run too long to be an address: the rest of it is passed over.
  if (start > 0 && is_address_run_byte(text[start - 1])) {
    return separator + 1;
  }
  // A first group that no form has, as in an IPv4 address: the whole run is passed over.
  std::size_t end;
  if (!is_first_group(text[separator], digits)) {
    end = end_of_run(text, separator);
  } else {
    // Most addresses in a table are of the longest form: tried in place first, that needs no
    // look for the run's end.
    HardwareAddress address;
    const std::size_t longest_end = start + kLongestAddressRun;
    if (longest_end < text.size() && !is_address_run_byte(text[longest_end]) &&
        parse_address_run(text.substr(start, kLongestAddressRun), address)) {
      take_address(a, address);
      return longest_end;
    }
    end = end_of_run(text, separator, start + kLongestAddressRun + 1);
    if (end < text.size()) {
      take_run(a, text.substr(start, end - start));
    }
  }
  if (end == text.size()) {
    goes_on = true;
    return start;
  }
  return end;
}

}  // namespace

// Every address form has a separator, so only the runs around separators are looked at, and
// besides them only line ends; every other byte passes through untouched.
void annotate_lines(LineAnnotator& a, std::string_view text, std::string& out) {
  std::size_t at = 0;         // the bytes before `at` are dealt with
  std::size_t unwritten = 0;  // the first byte not yet appended to `out`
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
  NextByte colon{':'}, dash{'-'}, dot{'.'}, lf{'\n'};
  std::size_t dots_from = 0;  // the dots before it are known to begin no address
  bool run_goes_on = false;
  for (;;) {
    const std::size_t separator = std::min(
        {colon.find(text, at), dash.find(text, at), dot.find(text, std::max(at, dots_from))});
    // Only a line with stations needs its end found: the names go before its LF and every CR
    // right before it.
    if (!a.stations.empty()) {
      const std::size_t line_end = lf.find(text, at);
      if (line_end < separator) {
        std::size_t names_at = line_end;
        while (names_at > unwritten && text[names_at - 1] == '\r') {
          --names_at;
        }
        out.append(text.substr(unwritten, names_at - unwritten));
        write_names(a, out);
        write_held_crs(a, out);
        unwritten = names_at;
        at = line_end + 1;
        continue;
      }
    }
    if (separator == text.size()) {
      break;
    }
    // The one form with dots (8e68.2c30.3400) has its second dot five places after its first,
    // and four hex digits before each. So a dot that lacks the second is no address, as the
    // dots of an IPv4 address are; nor can any dot in the next four places begin one.
    if (text[separator] == '.' && separator + 5 < text.size() && text[separator + 5] != '.') {
      dots_from = separator + 5;
      at = separator + 1;
      continue;
    }
    at = take_run_at(a, text, separator, run_goes_on);
    if (run_goes_on) {
      break;
    }
  }
  // What ends the piece may go on in the next one: run bytes may begin a run, and CRs may
  // begin a line's end.
  std::size_t run_start = text.size();
  while (run_start > at && is_address_run_byte(text[run_start - 1])) {
    --run_start;
  }
  carry_run(a, text.substr(run_start));
  if (run_start > 0 && run_start < text.size() && is_address_run_byte(text[run_start - 1])) {
    a.run_length += kLongestAddressRun;  // the end of a run passed over: no address
  }
  std::size_t crs_start = text.size();
  while (!a.stations.empty() && run_start == text.size() && crs_start > unwritten &&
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

/*
 * Turns the text of a station list into entries that pair an IPv4 address with the hardware
 * address made from a callsign and port. read_station_list cuts the text into lines, and
 * check_line tests the fields of one line in turn. A line yields one entry, one error, or nothing
 * when it is blank or a comment. A refused line does not stop the reading, so one pass gathers the
 * errors of the whole file. The list also remembers where an address was first given, to find
 * repeats across lines.
 */
#include "batch/station_list.h"

#include <cstdint>
#include <cstdio>

#include "batch/ipv4_address.h"
#include "encoding/ax25_address.h"
#include "text/ascii.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kMaxCallsignLength = 6;
constexpr unsigned kMaxSsid = 15;
constexpr unsigned kPortCount = 16;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The next blank-separated field of `text`, taken off its front; empty when there is none.
std::string_view take_field(std::string_view& text) {
  text = trimmed(text);
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) {
    ++end;
  }
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(end);
  return field;
}

// A number of one or two decimal digits, as SSIDs and ports are written; false for any other
// text.
bool read_small_number(std::string_view text, unsigned& number) {
  // The limit of two digits keeps the value at 99 or less, so it cannot overflow. A leading zero
  // is accepted: "07" is 7.
  if (text.empty() || text.size() > 2) {
    return false;
  }
  number = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) {
      return false;
    }
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// The text at fault in quotes, with every byte that is not printable ASCII as \xHH, so that
// no control character of a damaged file reaches the terminal.
std::string quoted(std::string_view text) {
  std::string result = "'";
  for (const char c : text) {
    // Without the cast, a byte from 0x80 up could be negative as a char and print as more than two
    // hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      result += c;
    } else {
      // Room for a backslash, x, two digits and the closing zero.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      result += escape;
    }
  }
  return result + "'";
}

// Holds references only, so it must not outlive the check_line call that makes it.
struct LineCheck {
  StationList& list;
  const std::string& location;  // "FILE:LINE"

  void refuse(std::string_view what, std::string_view text) {
    list.errors.push_back(location + ": " + std::string(what) + ": " + quoted(text));
  }
};

// Fills the callsign text for encode_callsign, upper-cased, from a checked callsign field.
bool check_callsign(std::string_view field, LineCheck& check, std::string& callsign_text) {
  const std::size_t dash = field.find('-');
  // Without a dash the position is npos, and substr takes the whole field.
  const std::string_view name = field.substr(0, dash);
  bool name_ok = !name.empty() && name.size() <= kMaxCallsignLength;
  for (const char c : name) {
    name_ok = name_ok && is_ascii_letter_or_digit(c);
  }
  if (!name_ok) {
    check.refuse("callsign is not 1 to 6 letters and digits", field);
    return false;
  }
  unsigned ssid = 0;
  // A missing dash leaves the SSID at 0, but a dash with nothing after it is refused, as empty
  // text is not a number.
  if (dash != std::string_view::npos &&
      (!read_small_number(field.substr(dash + 1), ssid) || ssid > kMaxSsid)) {
    check.refuse("SSID is not a number from 0 to 15", field);
    return false;
  }
  callsign_text.clear();
  for (const char c : name) {
    callsign_text += to_ascii_upper(c);
  }
  // The SSID is written even when it is 0, and without leading zeros: "ab1" becomes "AB1-0" and
  // "ab1-07" becomes "AB1-7".
  callsign_text += '-';
  callsign_text += std::to_string(ssid);
  return true;
}

void check_line(std::string_view line, const std::string& location, StationList& list) {
  LineCheck check{list, location};
  std::string_view rest = line.substr(0, line.find('#'));
  // Kept for the error message, because take_field eats rest away.
  const std::string_view content = trimmed(rest);
  const std::string_view callsign = take_field(rest);
  if (callsign.empty()) {
    return;  // a blank or comment line
  }
  const std::string_view port = take_field(rest);
  const std::string_view ip_address = take_field(rest);
  // Once the line runs out, take_field returns empty fields, so this test covers a missing port as
  // well.
  if (ip_address.empty()) {
    check.refuse("expected CALLSIGN[-SSID] PORT IP-ADDRESS", content);
    return;
  }
  std::string callsign_text;
  if (!check_callsign(callsign, check, callsign_text)) {
    return;
  }
  unsigned port_number = 0;
  if (!read_small_number(port, port_number) || port_number < 1 || port_number > kPortCount) {
    check.refuse("port is not a number from 1 to 16", port);
    return;
  }
  if (!is_dotted_decimal_ipv4(ip_address)) {
    check.refuse("IP address is not an IPv4 address in dotted decimal", ip_address);
    return;
  }
  if (!trimmed(rest).empty()) {
    check.refuse("unexpected text after the IP address", trimmed(rest));
    return;
  }
  // Comes after the other checks, so that a refused line does not claim its address. For a repeat,
  // try_emplace keeps the first location, which the message names.
  const auto [first, is_new] = list.first_given_at.try_emplace(std::string(ip_address), location);
  if (!is_new) {
    check.refuse("IP address given already at " + first->second, ip_address);
    return;
  }

  StationEntry entry{std::string(ip_address), {}};
  Ax25Address field;
  encode_callsign(callsign_text.c_str(), field);
  // Ports are written from 1 but passed on from 0: port 1 becomes 0 and port 16 becomes 15.
  map_hardware_address(field, static_cast<std::int32_t>(port_number - 1), entry.hardware_address);
  list.entries.push_back(std::move(entry));
}

}  // namespace

void read_station_list(std::string_view text, std::string_view file_name, StationList& list) {
  // Left in place, the mark would become part of the first field and have its callsign refused.
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  for (std::size_t line_number = 1; !text.empty(); ++line_number) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // The line feed goes with its line, so a final one does not start another line. A last line
    // without one takes the rest of the text, which ends the loop.
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    // A carriage return does not count as blank, so in a file with CRLF line ends it would
    // otherwise stick to the last field.
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    check_line(line, std::string(file_name) + ":" + std::to_string(line_number), list);
  }
}

/*
 * Checks a finished run's output by consuming it from the front: fixed text, then the address,
 * then the words before the IP text. What remains must end with that same address and the closing
 * text, so the IP text is whatever lies between. The first mismatch ends the check and is returned
 * as the message. Expected text goes through with_line_ends, so one comparison serves both line
 * endings.
 */
#include "tests/support/report_check.h"

#include <cstddef>

std::string with_line_ends(const std::string& text, bool crlf) {
  if (!crlf) {
    return text;
  }
  std::string converted;
  for (const char c : text) {
    if (c == '\n') {
      converted += '\r';
    }
    converted += c;
  }
  return converted;
}

const std::string kBanner =
    "\nTamsfel Call Conversion Utility.\n"
    "  Creates the HEX Hardware Address Needed for Static ARP Entries\n";
const std::string kPrompts = "\nEnter the Callsign:\nEnter the RadioPort:\nEnter IP Address:";

namespace {

bool is_address_text(std::string_view text) {
  if (text.size() != 17) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Offsets 2, 5, 8, 11 and 14 must be colons, the rest lower-case hex digits; "9C:" fails.
    const bool ok = i % 3 == 2 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::string report_fault(std::string_view out, bool crlf) {
  const std::string head = with_line_ends(kBanner + kPrompts + "\nThe HEX ADDR=", crlf);
  const std::string middle = with_line_ends("\n\nType Now (ARP -s ", crlf);
  const std::string tail = with_line_ends(")\n", crlf);
  std::string_view rest = out;
  if (!consume(rest, head)) {
    return "banner, prompts or report line differ";
  }
  const std::string_view address = rest.substr(0, 17);
  // Near the end substr may give fewer than 17 bytes, and remove_prefix must not exceed what is
  // left.
  rest.remove_prefix(address.size());
  if (!is_address_text(address) || !consume(rest, middle)) {
    return "malformed first report line";
  }
  if (!rest.ends_with(" " + std::string(address) + tail)) {
    return "second report line does not end with the same address";
  }
  // The suffix matched above is 18 bytes (space and address) plus tail, so this cannot wrap below
  // zero.
  const std::string_view ip = rest.substr(0, rest.size() - 18 - tail.size());
  if (ip.size() > 39) {
    return "IP-address text longer than 39 bytes";
  }
  for (const char c : ip) {
    if (c == ' ' || (c >= '\t' && c <= '\r') || c == '\0') {
      return "IP-address text holds a blank or NUL";
    }
  }
  return "";
}

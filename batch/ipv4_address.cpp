/*
 * Reads dotted decimal into a 32-bit number, the first part in its top byte, and writes such a
 * number back. A failed reading carries its fault and the part to blame, from which
 * ipv4_fault_text makes the message. That part is a view into the text read, so the text must
 * outlive it.
 */
#include "batch/ipv4_address.h"

#include <cstddef>

#include "text/ascii.h"

namespace {

constexpr std::size_t kPartCount = 4;
constexpr std::size_t kShownPartLimit = 16;  // a part of a thousand digits is shown cut

bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (!is_ascii_digit(c)) {
      return false;
    }
  }
  return !text.empty();
}

}  // namespace

Ipv4Reading read_ipv4(std::string_view text) {
  Ipv4Reading reading;
  std::string_view parts[kPartCount];
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = text.find('.', start);
    if (count == kPartCount) {
      return reading;  // a fifth part
    }
    parts[count++] = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (dot == std::string_view::npos) {
      break;
    }
    start = dot + 1;
  }
  if (count != kPartCount) {
    return reading;
  }
  // All parts are checked for digits before any is judged: "300.1.1.x" is no address at all,
  // rather than one with a part above 255.
  for (const std::string_view part : parts) {
    if (!all_digits(part)) {
      return reading;
    }
  }
  std::uint32_t address = 0;
  for (const std::string_view part : parts) {
    reading.part = part;
    if (part.size() > 1 && part[0] == '0') {
      reading.fault = Ipv4Reading::Fault::kLeadingZero;
      return reading;
    }
    std::uint32_t value = 0;
    // Stops once past 255, so a part of any length cannot overflow: "4294967296" ends at 429.
    for (std::size_t i = 0; i < part.size() && value <= 255; ++i) {
      value = value * 10 + static_cast<std::uint32_t>(part[i] - '0');
    }
    if (value > 255) {
      reading.fault = Ipv4Reading::Fault::kAboveMaximum;
      return reading;
    }
    address = address << 8 | value;
  }
  reading.fault = Ipv4Reading::Fault::kNone;
  reading.address = address;
  reading.part = {};
  return reading;
}

std::string ipv4_fault_text(const Ipv4Reading& reading) {
  std::string part(reading.part.substr(0, kShownPartLimit));
  if (reading.part.size() > kShownPartLimit) {
    part += "...";
  }
  switch (reading.fault) {
    case Ipv4Reading::Fault::kLeadingZero:
      return "part " + part + " has a leading zero";
    case Ipv4Reading::Fault::kAboveMaximum:
      return "part " + part + " is above 255";
    default:
      return "is not an IPv4 address in dotted decimal";
  }
}

// Needs room for 15 characters, writes no terminator and returns the place after the last one.
char* write_ipv4(std::uint32_t address, char* at) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned value = address >> shift & 0xFFu;
    if (value >= 100) {
      *at++ = static_cast<char>('0' + value / 100);
    }
    if (value >= 10) {
      *at++ = static_cast<char>('0' + value / 10 % 10);
    }
    *at++ = static_cast<char>('0' + value % 10);
    if (shift > 0) {
      *at++ = '.';
    }
  }
  return at;
}

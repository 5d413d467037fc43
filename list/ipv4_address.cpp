/*
 * Converts between dotted decimal text and a 32-bit address whose first number is the high byte,
 * and words the reasons for turning an address down. Reading yields either an address or a fault,
 * and the fault's text is built from that result. The range check takes an address already read,
 * and writing is the reverse of reading.
 */
#include "list/ipv4_address.h"

#include <cstddef>

#include "text/ascii.h"

namespace {

constexpr std::size_t kPartCount = 4;
constexpr std::size_t kShownPartLimit = 16;  // a part of a thousand digits is shown cut

}  // namespace

// One pass over the text. A text that is not four runs of digits joined by dots is no dotted
// decimal, whatever its numbers; otherwise the first number at fault is named.
Ipv4Reading read_ipv4(std::string_view text) {
  Ipv4Reading not_dotted;
  Ipv4Reading first_fault;
  first_fault.fault = Ipv4Reading::Fault::kNone;
  std::uint32_t address = 0;
  std::size_t parts = 0;
  std::size_t start = 0;
  for (std::size_t at = 0;; ++at) {
    // The end of the text closes a part just as a dot does, so empty text and a trailing dot both
    // meet the empty part check below.
    if (at < text.size() && is_ascii_digit(text[at])) {
      continue;
    }
    if (at == start || parts == kPartCount) {
      return not_dotted;  // an empty part, or a fifth
    }
    const std::string_view part = text.substr(start, at - start);
    ++parts;
    std::uint32_t value = 0;
    // Stopping once the value passes 255 keeps it at 2559 or less, so a part of any length cannot
    // overflow.
    for (std::size_t i = 0; i < part.size() && value <= 255; ++i) {
      value = value * 10 + static_cast<std::uint32_t>(part[i] - '0');
    }
    // Reading goes on after a fault, because a later stray character outranks it: "256.1.1.x" is
    // not dotted decimal, not a part above 255.
    if (first_fault.fault == Ipv4Reading::Fault::kNone) {
      if (part.size() > 1 && part[0] == '0') {
        first_fault = {Ipv4Reading::Fault::kLeadingZero, 0, part};
      } else if (value > 255) {
        first_fault = {Ipv4Reading::Fault::kAboveMaximum, 0, part};
      }
    }
    address = address << 8 | (value & 0xFFu);
    if (at == text.size()) {
      break;
    }
    if (text[at] != '.') {
      return not_dotted;
    }
    start = at + 1;
  }
  if (parts != kPartCount) {
    return not_dotted;
  }
  if (first_fault.fault != Ipv4Reading::Fault::kNone) {
    return first_fault;
  }
  first_fault.address = address;
  return first_fault;
}

std::string ipv4_fault_text(const Ipv4Reading& reading) {
  // The part is a view into the text that was read, which must still exist here.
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

const char* non_station_ipv4_kind(std::uint32_t address) {
  const std::uint32_t first = address >> 24;
  if (first == 0) {
    return "a 'this network' address";
  }
  if (first == 127) {
    return "a loopback address";
  }
  if (first >= 224 && first < 240) {
    return "a multicast address";
  }
  if (address == 0xFFFFFFFF) {
    return "the limited broadcast address";
  }
  return first >= 240 ? "a reserved address" : nullptr;
}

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

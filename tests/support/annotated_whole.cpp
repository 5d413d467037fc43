#include "tests/support/annotated_whole.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "lookup/json_annotator.h"
#include "text/utf16.h"

namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool is_run_byte(char c) { return hex_digit_value(c) >= 0 || c == ':' || c == '-' || c == '.'; }

// A run read the plain way: split at its separators, then the groups' count and sizes must
// be those of one of the forms.
bool read_address(std::string_view run, HardwareAddress& address) {
  const std::size_t separator_at = run.find_first_of(":-.");
  if (separator_at == std::string_view::npos) {
    return false;
  }
  const char separator = run[separator_at];
  std::vector<std::string_view> groups;
  for (std::size_t from = 0;;) {
    const std::size_t to = run.find(separator, from);
    groups.push_back(run.substr(from, to == std::string_view::npos ? to : to - from));
    if (to == std::string_view::npos) {
      break;
    }
    from = to + 1;
  }
  std::size_t shortest = run.size();
  std::size_t longest = 0;
  for (const std::string_view group : groups) {
    for (const char c : group) {
      if (hex_digit_value(c) < 0) {
        return false;  // another separator, or no digit at all
      }
    }
    shortest = std::min(shortest, group.size());
    longest = std::max(longest, group.size());
  }
  const bool six_groups =
      groups.size() == 6 && shortest >= 1 && longest <= 2 && (separator == ':' || shortest == 2);
  const bool three_groups = groups.size() == 3 && shortest == 4 && longest == 4 && separator != ':';
  const bool two_groups = groups.size() == 2 && shortest == 6 && longest == 6 && separator == '-';
  if (!six_groups && !three_groups && !two_groups) {
    return false;
  }
  std::size_t byte = 0;
  for (const std::string_view group : groups) {
    if (six_groups) {
      unsigned value = 0;
      for (const char c : group) {
        value = value * 16 + static_cast<unsigned>(hex_digit_value(c));
      }
      address[byte++] = static_cast<std::uint8_t>(value);
      continue;
    }
    for (std::size_t d = 0; d < group.size(); d += 2) {
      address[byte++] =
          static_cast<std::uint8_t>(hex_digit_value(group[d]) * 16 + hex_digit_value(group[d + 1]));
    }
  }
  return true;
}

std::string names_of_line(std::string_view line, bool every_decodable) {
  std::string names;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t j = i;
    while (j < line.size() && is_run_byte(line[j])) {
      ++j;
    }
    HardwareAddress address;
    Station station;
    if (j > i && read_address(line.substr(i, j - i), address) &&
        decode_hardware_address(address, station) && is_named_station(station, every_decodable)) {
      char name[kStationTextCapacity];
      names += names.empty() ? "    " : ", ";
      names.append(name, write_station_text(station, name));
    }
    i = j > i ? j : i + 1;
  }
  return names;
}

std::string annotated_table(std::string_view text, bool every_decodable) {
  std::string result;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    std::size_t line_end_start = line.size();
    if (lf != std::string_view::npos) {
      while (line_end_start > 0 && line[line_end_start - 1] == '\r') {
        --line_end_start;
      }
      line = line.substr(0, line_end_start);
    }
    result.append(line);
    result += names_of_line(line, every_decodable);
    if (lf != std::string_view::npos) {
      result.append(text.substr(line_end_start, lf + 1 - line_end_start));
    }
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return result;
}

bool is_json(std::string_view text) {
  for (;;) {
    while (!text.empty() &&
           (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) {
      text.remove_prefix(1);
    }
    if (!text.starts_with(kUtf8ByteOrderMark)) {
      break;
    }
    text.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return !text.empty() && (text[0] == '[' || text[0] == '{');
}

std::string annotated_text(std::string_view text, bool every_decodable) {
  return is_json(text) ? annotate_json(text, every_decodable)
                       : annotated_table(text, every_decodable);
}

}  // namespace

std::string annotated_whole(std::string_view text, bool every_decodable) {
  const bool little_endian = text.starts_with(kUtf16LeByteOrderMark);
  if (!little_endian && !text.starts_with(kUtf16BeByteOrderMark)) {
    return annotated_text(text, every_decodable);
  }
  const ByteOrder order = little_endian ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian;
  Utf16Decoder decoder;
  decoder.order = order;
  std::string decoded;
  decode_utf16(decoder, text.substr(kUtf16LeByteOrderMark.size()), decoded);
  const int left_over = finish_utf16(decoder, decoded);
  Utf16Encoder encoder;
  encoder.order = order;
  std::string result(text.substr(0, kUtf16LeByteOrderMark.size()));
  encode_utf16(encoder, annotated_text(decoded, every_decodable), result);
  if (left_over >= 0) {
    result += static_cast<char>(left_over);
  }
  return result;
}

#include "tests/support/annotated_whole.h"

#include <cstddef>

#include "encoding/hardware_address.h"
#include "lookup/address_forms.h"
#include "lookup/json_annotator.h"
#include "lookup/station_rule.h"
#include "lookup/station_text.h"
#include "lookup/utf16.h"

namespace {

bool is_run_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '-' || c == '.';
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
    if (j > i && parse_address_run(line.substr(i, j - i), address) &&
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
    if (!text.starts_with("\xEF\xBB\xBF")) {
      break;
    }
    text.remove_prefix(3);
  }
  return !text.empty() && (text[0] == '[' || text[0] == '{');
}

std::string annotated_text(std::string_view text, bool every_decodable) {
  return is_json(text) ? annotate_json(text, every_decodable)
                       : annotated_table(text, every_decodable);
}

}  // namespace

std::string annotated_whole(std::string_view text, bool every_decodable) {
  if (!text.starts_with(kUtf16LeByteOrderMark)) {
    return annotated_text(text, every_decodable);
  }
  Utf16Decoder decoder;
  std::string decoded;
  decode_utf16le(decoder, text.substr(kUtf16LeByteOrderMark.size()), decoded);
  const int left_over = finish_utf16le(decoder, decoded);
  Utf16Encoder encoder;
  std::string result(kUtf16LeByteOrderMark);
  encode_utf16le(encoder, annotated_text(decoded, every_decodable), result);
  if (left_over >= 0) {
    result += static_cast<char>(left_over);
  }
  return result;
}

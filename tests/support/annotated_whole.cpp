#include "tests/support/annotated_whole.h"

#include <cstddef>
#include <cstdint>

#include "encoding/hardware_address.h"
#include "lookup/station_text.h"

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_address_byte(char c) { return is_hex(c) || c == ':' || c == '-'; }
unsigned hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The station named by a whole run of address bytes, if it is one.
bool station_of_run(std::string_view run, Station& station) {
  if (run.size() != 17 || (run[2] != ':' && run[2] != '-')) {
    return false;
  }
  HardwareAddress address;
  for (std::size_t i = 0; i < 6; ++i) {
    if (!is_hex(run[3 * i]) || !is_hex(run[3 * i + 1]) || (i < 5 && run[3 * i + 2] != run[2])) {
      return false;
    }
    address[i] = static_cast<std::uint8_t>(hex_value(run[3 * i]) << 4 | hex_value(run[3 * i + 1]));
  }
  return decode_hardware_address(address, station);
}

}  // namespace

std::string annotated_whole(std::string_view text) {
  std::string result;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    std::string_view line_end = lf == std::string_view::npos ? "" : "\n";
    if (!line_end.empty() && line.ends_with('\r')) {
      line.remove_suffix(1);
      line_end = "\r\n";
    }
    std::string stations;
    for (std::size_t i = 0; i < line.size();) {
      std::size_t j = i;
      while (j < line.size() && is_address_byte(line[j])) {
        ++j;
      }
      Station station;
      if (j > i && station_of_run(line.substr(i, j - i), station)) {
        char name[kStationTextCapacity];
        stations += stations.empty() ? "    " : ", ";
        stations.append(name, write_station_text(station, name));
      }
      i = j > i ? j : i + 1;
    }
    result.append(line);
    result += stations;
    result.append(line_end);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return result;
}

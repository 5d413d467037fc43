// The station-list reader on arbitrary bytes: every line that holds more than blanks and a
// comment gives exactly one of a station or a report naming that line; every station has a
// well-formed IP address, given once; and every report is one line, "-:LINE: ...".

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "batch/ipv4_address.h"
#include "batch/station_list.h"
#include "fuzz/fuzz_support.h"

namespace {

// The numbers of the lines that hold more than blanks and a comment.
std::vector<std::size_t> significant_lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  std::vector<std::size_t> numbers;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      numbers.push_back(number);
    }
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  StationList list;
  read_station_list(text, "-", list);

  std::set<std::string> addresses;
  for (const StationEntry& entry : list.entries) {
    require(is_dotted_decimal_ipv4(entry.ip_address));
    require(addresses.insert(entry.ip_address).second);
  }
  std::set<std::size_t> reported;
  for (const ListError& error : list.errors) {
    require(error.starts_with("-:") && error.find('\n') == std::string::npos);
    const std::size_t number = std::stoul(error.substr(2));
    require(reported.insert(number).second);
  }
  const std::vector<std::size_t> lines = significant_lines(text);
  require(list.entries.size() + list.errors.size() == lines.size());
  const std::set<std::size_t> significant(lines.begin(), lines.end());
  for (const std::size_t number : reported) {
    require(significant.count(number) == 1);
  }
  return 0;
}

// The station-list reader on arbitrary bytes. Read in pieces of any size, it gives exactly the
// stations and reports of the whole text read at once. In UTF-8 text every line that holds
// more than blanks and a comment gives exactly one of a station or a report naming that line;
// every station has a well-formed IP address, given once; and every report is one line,
// "-:LINE: ...", of bounded length.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "list/station_list.h"
#include "text/byte_order_marks.h"

namespace {

struct Reading {
  std::vector<std::string> reports;
  std::vector<StationEntry> entries;
};

void collect(void* context, const std::string& message) {
  static_cast<Reading*>(context)->reports.push_back(message);
}

Reading read_in_pieces(std::string_view text, std::size_t piece) {
  Reading reading;
  StationList list;
  list.report = collect;
  list.report_context = &reading;
  ListReader reader = start_list_input(list, "-");
  for (std::size_t at = 0; at < text.size(); at += piece) {
    read_list_piece(list, reader, text.substr(at, piece));
  }
  finish_list_input(list, reader);
  require(list.wrong_lines == reading.reports.size());
  for (const StationEntry& entry : list.entries) {
    reading.entries.push_back(entry);
  }
  return reading;
}

// The numbers of the lines that hold more than blanks and a comment.
std::vector<std::size_t> significant_lines(std::string_view text) {
  if (text.starts_with(kUtf8ByteOrderMark)) {
    text.remove_prefix(kUtf8ByteOrderMark.size());
  }
  std::vector<std::size_t> numbers;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    while (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.size() > kLongestListLine ||
        line.substr(0, line.find('#')).find_first_not_of(" \t") != std::string_view::npos) {
      numbers.push_back(number);
    }
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t piece = 1 + data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Reading whole = read_in_pieces(text, text.size() + 1);
  const Reading pieces = read_in_pieces(text, piece);
  require(whole.reports == pieces.reports);
  require(whole.entries.size() == pieces.entries.size());
  for (std::size_t i = 0; i < whole.entries.size(); ++i) {
    const StationEntry& a = whole.entries[i];
    const StationEntry& b = pieces.entries[i];
    require(a.ip_address == b.ip_address && a.hardware_address == b.hardware_address &&
            a.place.input == b.place.input && a.place.line == b.place.line);
  }

  std::set<std::uint32_t> addresses;
  for (const StationEntry& entry : whole.entries) {
    require(addresses.insert(entry.ip_address).second);
  }
  std::set<std::size_t> reported;
  for (const std::string& report : whole.reports) {
    require(report.starts_with("-:") && report.find('\n') == std::string::npos);
    require(report.size() < 600);
    reported.insert(std::stoul(report.substr(2)));
  }
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return 0;  // UTF-16: its lines are counted in code units, not bytes
  }
  // Text that starts like UTF-16 without its mark is said once, near the top, and no line after
  // it is read.
  for (std::size_t i = 0; i < whole.reports.size(); ++i) {
    const std::string& report = whole.reports[i];
    const std::size_t text_at = report.find(": ", 2);
    if (text_at != std::string::npos &&
        report.compare(text_at + 2, std::string::npos,
                       "looks like UTF-16 without a byte order mark; save it as UTF-8 or with "
                       "the mark") == 0) {
      const std::size_t line = std::stoul(whole.reports[i].substr(2));
      require(i + 1 == whole.reports.size() && line <= 2);
      for (const StationEntry& entry : whole.entries) {
        require(entry.place.line < line);
      }
      return 0;
    }
  }
  const std::vector<std::size_t> lines = significant_lines(text);
  require(whole.entries.size() + whole.reports.size() == lines.size());
  require(reported.size() == whole.reports.size());
  const std::set<std::size_t> significant(lines.begin(), lines.end());
  for (const std::size_t number : reported) {
    require(significant.count(number) == 1);
  }
  return 0;
}

// The list reader in process, fed in pieces as reads give them: what a line is does not
// depend on where the reads end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/station_list.h"

namespace {

struct Reading {
  std::size_t stations = 0;
  std::vector<std::string> reports;
};

Reading read_in_pieces(const std::vector<std::string>& pieces) {
  StationList list;
  Reading reading;
  list.report_context = &reading;
  list.report = [](void* context, const std::string& message) {
    static_cast<Reading*>(context)->reports.push_back(message);
  };
  ListReader reader = start_list_input(list, "net.txt");
  for (const std::string& piece : pieces) {
    read_list_piece(list, reader, piece);
  }
  finish_list_input(list, reader);
  reading.stations = list.entries.size();
  return reading;
}

TEST(StationList, ALineIsTheSameWhereverTheReadsEnd) {
  // CRs that are not at the line's end are part of the line, however they arrive.
  Reading crs = read_in_pieces({"N0CALL\r", "\r", " 2 44.0.0.1\n"});
  EXPECT_EQ(crs.stations, 0u);
  EXPECT_EQ(crs.reports,
            std::vector<std::string>{"net.txt:1: callsign is not 1 to 6 letters and digits: "
                                     "'N0CALL\\x0D\\x0D'"});

  // The longest line taken, and one byte more, split at every place near the bound.
  const std::string start = "AB 2 44.0.0.1 #";
  const std::string longest = start + std::string(kLongestListLine - start.size(), 'x');
  for (std::size_t cut = kLongestListLine - 3; cut <= kLongestListLine + 1; ++cut) {
    const std::string line = longest + "\n";
    Reading taken = read_in_pieces({line.substr(0, cut), line.substr(cut)});
    EXPECT_EQ(taken.stations, 1u) << cut;
    EXPECT_TRUE(taken.reports.empty()) << cut;

    const std::string over = longest + "x\n";
    Reading refused = read_in_pieces({over.substr(0, cut), over.substr(cut)});
    EXPECT_EQ(refused.stations, 0u) << cut;
    ASSERT_EQ(refused.reports.size(), 1u) << cut;
    EXPECT_TRUE(refused.reports[0].starts_with("net.txt:1: line is longer than 4096 bytes:"))
        << refused.reports[0];
  }
}

}  // namespace

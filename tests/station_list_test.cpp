// The list reader in process, fed in pieces as reads give them: what a line is does not
// depend on where the reads end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/station_list.h"

namespace {

struct Reading {
  std::size_t stations = 0;
  std::vector<StationEntry> entries;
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
  for (const StationEntry& entry : list.entries) {
    reading.entries.push_back(entry);
  }
  return reading;
}

TEST(StationList, ALineIsTheSameWhereverTheReadsEnd) {
  // CRs that are not at the line's end are part of the line, however they arrive.
  Reading crs = read_in_pieces({"N0CALL\r", "\r", " 2 44.0.0.1\n"});
  EXPECT_EQ(crs.stations, 0u);
  EXPECT_EQ(crs.reports,
            std::vector<std::string>{"net.txt:1: callsign is not 1 to 6 letters and digits: "
                                     "'N0CALL\\x0D\\x0D'"});
  // CRs that end one read begin the next line, which then comes whole.
  Reading leading = read_in_pieces({"K1ABC 1 44.0.0.2\n\r", "N0CALL 2 44.0.0.1\n"});
  EXPECT_EQ(leading.stations, 1u);
  EXPECT_EQ(leading.reports,
            std::vector<std::string>{"net.txt:2: callsign is not 1 to 6 letters and digits: "
                                     "'\\x0DN0CALL'"});

  // The longest line taken, and one byte more, split at every place near the bound; a UTF-8
  // byte order mark before it, split from it or within itself, is no part of the line.
  const std::string start = "AB 2 44.0.0.1 #";
  const std::string longest = start + std::string(kLongestListLine - start.size(), 'x');
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    std::vector<std::size_t> cuts = {1, 2, 3};
    for (std::size_t cut = kLongestListLine - 3; cut <= kLongestListLine + 1; ++cut) {
      cuts.push_back(mark.size() + cut);
    }
    for (const std::size_t cut : cuts) {
      const std::string line = mark + longest + "\n";
      Reading taken = read_in_pieces({line.substr(0, cut), line.substr(cut)});
      EXPECT_EQ(taken.stations, 1u) << cut;
      EXPECT_TRUE(taken.reports.empty()) << cut;

      const std::string over = mark + longest + "x\n";
      Reading refused = read_in_pieces({over.substr(0, cut), over.substr(cut)});
      EXPECT_EQ(refused.stations, 0u) << cut;
      ASSERT_EQ(refused.reports.size(), 1u) << cut;
      EXPECT_TRUE(refused.reports[0].starts_with("net.txt:1: line is longer than 4096 bytes:"))
          << refused.reports[0];
    }
  }
}

// Stations past several blocks of entries and several growths of the index, with repeats of
// addresses both still waiting to be added and long added, and wrong lines among them.
TEST(StationList, KeepsALongListInOrderAndNamesEachRepeatAtItsFirstLine) {
  constexpr std::uint32_t kStations = 5000;
  const auto address_text = [](std::uint32_t i) {
    return "44." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
           std::to_string(i % 256);
  };
  std::string text;
  std::vector<std::string> expected_reports;
  std::uint32_t line = 0;
  const auto add_line = [&](const std::string& content) {
    text += content + "\n";
    return ++line;
  };
  std::vector<std::uint32_t> station_lines;
  for (std::uint32_t i = 0; i < kStations; ++i) {
    // Spread over 44.0.0.0/8 so that the index's slots are met in no order.
    const std::uint32_t address = i * 2654435761u % (1u << 24);
    station_lines.push_back(add_line("AB" + std::to_string(i % 10) + "C " +
                                     std::to_string(1 + i % 16) + " " + address_text(address)));
    if (i % 700 == 5) {
      const std::uint32_t repeat = add_line("N0CALL 2 " + address_text(address));
      expected_reports.push_back(
          "net.txt:" + std::to_string(repeat) + ": IP address given already at net.txt:" +
          std::to_string(station_lines.back()) + ": '" + address_text(address) + "'");
    }
    if (i % 900 == 899) {
      const std::uint32_t first = (i - 899) * 2654435761u % (1u << 24);
      const std::uint32_t repeat = add_line("N0CALL 3 " + address_text(first));
      expected_reports.push_back(
          "net.txt:" + std::to_string(repeat) + ": IP address given already at net.txt:" +
          std::to_string(station_lines[i - 899]) + ": '" + address_text(first) + "'");
      const std::uint32_t second = (i - 898) * 2654435761u % (1u << 24);
      const std::uint32_t next_repeat = add_line("N0CALL 4 " + address_text(second));
      expected_reports.push_back(
          "net.txt:" + std::to_string(next_repeat) + ": IP address given already at net.txt:" +
          std::to_string(station_lines[i - 898]) + ": '" + address_text(second) + "'");
      const std::uint32_t wrong = add_line("N0CALL 17 44.255.0.1");
      expected_reports.push_back("net.txt:" + std::to_string(wrong) +
                                 ": port is not a number from 1 to 16: '17'");
    }
  }
  for (const std::size_t piece : {std::size_t{1} << 16, std::size_t{7}}) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      pieces.push_back(text.substr(at, piece));
    }
    const Reading reading = read_in_pieces(pieces);
    EXPECT_EQ(reading.reports, expected_reports);
    ASSERT_EQ(reading.entries.size(), kStations);
    for (std::uint32_t i = 0; i < kStations; ++i) {
      const std::uint32_t address = (44u << 24) | (i * 2654435761u % (1u << 24));
      ASSERT_EQ(reading.entries[i].ip_address, address) << i;
      ASSERT_EQ(reading.entries[i].place.line, station_lines[i]) << i;
    }
  }
}

}  // namespace

namespace {

// Standard input's stations, kept from a first reading, come back in their place among files
// read again, each checked against those before it as its line was, with its own line number.
TEST(StationList, StationsAddedAgainAreCheckedAsTheirLinesWere) {
  std::vector<std::string> reports;
  const auto report = [](void* context, const std::string& message) {
    static_cast<std::vector<std::string>*>(context)->push_back(message);
  };
  StationList first;
  ListReader reader = start_list_input(first, "-");
  read_list_piece(first, reader, "# kept\nN0CALL-7 2 44.0.0.2\nG4XYZ 3 44.0.0.3\n");
  finish_list_input(first, reader);
  const StationEntries kept = stations_of_input(first, reader.input);
  ASSERT_EQ(kept.size(), 2u);

  StationList again;
  again.report = report;
  again.report_context = &reports;
  ListReader file = start_list_input(again, "net.txt");
  read_list_piece(again, file, "K1ABC 1 44.0.0.3\n");
  finish_list_input(again, file);
  add_stations_again(again, "-", kept);
  EXPECT_EQ(reports, std::vector<std::string>{"-:3: IP address given already at net.txt:1: "
                                              "'44.0.0.3'"});
  ASSERT_EQ(again.entries.size(), 2u);
  EXPECT_EQ(again.entries[1].ip_address, 0x2C000002u);
  EXPECT_EQ(again.entries[1].place.line, 2u);
  EXPECT_EQ(again.wrong_lines, 1u);
}

}  // namespace

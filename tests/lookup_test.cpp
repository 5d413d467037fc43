// callsign-arp-lookup end to end: ARP table text in, the same text with stations named out.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/annotated_whole.h"
#include "tests/support/dialogue_harness.h"

namespace {

using namespace std::string_literals;

struct LookupCase {
  const char* name;
  std::string input;
  std::string output;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, NamesTheStationsAndChangesNothingElse) {
  const ChildResult result = run_lookup(GetParam().input);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, GetParam().output);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

const std::string kWindowsTable =
    "\r\nInterface: 44.131.91.1 --- 0x3\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  44.131.91.2           82-84-34-38-3c-40     static\r\n"
    "  44.131.91.3           b0-62-8e-03-02-00     dynamic\r\n"
    "  44.131.91.255         ff-ff-ff-ff-ff-ff     static\r\n"
    "  224.0.0.22            01-00-5e-00-00-16     static\r\n";
const std::string kWindowsTableNamed =
    "\r\nInterface: 44.131.91.1 --- 0x3\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  44.131.91.2           82-84-34-38-3c-40     static    ABCDEF port 1\r\n"
    "  44.131.91.3           b0-62-8e-03-02-00     dynamic    X1Y-7 port 3\r\n"
    "  44.131.91.255         ff-ff-ff-ff-ff-ff     static    QST (broadcast)\r\n"
    "  224.0.0.22            01-00-5e-00-00-16     static\r\n";

const std::string kLinuxTable =
    "Address                  HWtype  HWaddress           Flags Mask            Iface\n"
    "44.131.91.2              ether   82:84:34:38:3C:40   CM                    ax0\n"
    "192.168.1.1              ether   00:11:22:33:44:55   C                     eth0\n"
    "44.131.91.3 dev ax0 lladdr 9c:60:37:2e:5a:58 PERMANENT\n"
    "fe80::1 dev eth0 lladdr b0:62:8e:03:02:00 router STALE\n";
const std::string kLinuxTableNamed =
    "Address                  HWtype  HWaddress           Flags Mask            Iface\n"
    "44.131.91.2              ether   82:84:34:38:3C:40   CM                    ax0    ABCDEF "
    "port 1\n"
    "192.168.1.1              ether   00:11:22:33:44:55   C                     eth0\n"
    "44.131.91.3 dev ax0 lladdr 9c:60:37:2e:5a:58 PERMANENT    N0CALL-7 port 2\n"
    "fe80::1 dev eth0 lladdr b0:62:8e:03:02:00 router STALE    X1Y-7 port 3\n";

// A line of about a megabyte, with stations at its start, in its middle and at its end.
std::string long_line() {
  std::string line = "82:84:34:38:3c:40";
  for (int i = 0; i < 70000; ++i) {
    line += " 44.0.0.1 a-b:c";
    if (i == 35000) {
      line += " b0:62:8e:03:02:00";
    }
  }
  return line + " 9c:60:37:2e:5a:58";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Lookup,
    testing::Values(
        LookupCase{"windows_arp_a", kWindowsTable, kWindowsTableNamed},
        LookupCase{"linux_arp_n_and_ip_neigh", kLinuxTable, kLinuxTableNamed},
        LookupCase{"empty", "", ""},
        LookupCase{"two_on_a_line", "82:84:34:38:3c:40 b0-62-8E-03-02-00\n",
                   "82:84:34:38:3c:40 b0-62-8E-03-02-00    ABCDEF port 1, X1Y-7 port 3\n"},
        LookupCase{"last_line_without_line_end", "a\n(82:84:34:38:3c:40)",
                   "a\n(82:84:34:38:3c:40)    ABCDEF port 1"},
        LookupCase{"lone_cr_is_no_line_end", "a\rb 82:84:34:38:3c:40\rc\n",
                   "a\rb 82:84:34:38:3c:40\rc    ABCDEF port 1\n"},
        LookupCase{"cr_at_end_of_input", "82:84:34:38:3c:40\r",
                   "82:84:34:38:3c:40\r    ABCDEF port 1"},
        LookupCase{"nul_and_high_bytes_pass_through", "\0\xFF 82:84:34:38:3c:40 \x80\n\0"s,
                   "\0\xFF 82:84:34:38:3c:40 \x80    ABCDEF port 1\n\0"s},
        LookupCase{"long_line", long_line() + "\r\n",
                   long_line() + "    ABCDEF port 1, X1Y-7 port 3, N0CALL-7 port 2\r\n"},
        // Not station addresses, or not addresses: left as they are.
        LookupCase{"left_alone",
                   "fe80::82:84:34:38:3c:40\n"
                   "82:84:34:38:3c:40:41 82:84:34:38:3c 82:84-34:38:3c:40\n"
                   "182:84:34:38:3c:40 82:84:34:38:3c:40a 82:84:34:38:3c:40- -82:84:34:38:3c:40\n"
                   "82848434383c40 82:84:34:38:3c:4g 82:84:34:38:3c:40:\n"
                   "40:40:00:00:00:00 82:84:94:38:3c:40 c2:84:34:38:3c:40 83:84:34:38:3c:40\n",
                   "fe80::82:84:34:38:3c:40\n"
                   "82:84:34:38:3c:40:41 82:84:34:38:3c 82:84-34:38:3c:40\n"
                   "182:84:34:38:3c:40 82:84:34:38:3c:40a 82:84:34:38:3c:40- -82:84:34:38:3c:40\n"
                   "82848434383c40 82:84:34:38:3c:4g 82:84:34:38:3c:40:\n"
                   "40:40:00:00:00:00 82:84:94:38:3c:40 c2:84:34:38:3c:40 83:84:34:38:3c:40\n"}),
    [](const testing::TestParamInfo<LookupCase>& param_info) { return param_info.param.name; });

// Lines of every length around the size the input is read in, so that addresses, CR LF line
// ends and runs of hex digits fall across every kind of boundary.
TEST(Lookup, StreamsAcrossEveryBoundary) {
  std::string text;
  std::uint32_t state = 99;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const char* const pieces[] = {"82:84:34:38:3c:40",
                                "b0-62-8e-03-02-00",
                                "\r",
                                "\r\n",
                                "\n",
                                " ",
                                "ab",
                                "12:34",
                                "-",
                                ":",
                                "x",
                                "0"};
  while (text.size() < 600000) {
    text += pieces[next(sizeof pieces / sizeof pieces[0])];
    if (next(50) == 0) {
      text += std::string(next(70000), next(2) == 0 ? 'c' : '.');
    }
  }
  const ChildResult result = run_lookup(text);
  ASSERT_FALSE(result.timed_out);
  EXPECT_TRUE(result.out == annotated_whole(text)) << "output differs from the whole-text reading";
  EXPECT_EQ(result.exit_status, 0);
}

// The input is read 64 KiB at a time: an address and a CR LF line end at every offset around
// that size.
TEST(Lookup, StreamsAcrossTheFirstReadAtEveryOffset) {
  for (std::size_t length = 65500; length < 65600; ++length) {
    const std::string text =
        std::string(length, 'x') + " 82:84:34:38:3c:40\r\nb0-62-8e-03-02-00\r\n\r\n";
    const ChildResult result = run_lookup(text);
    ASSERT_EQ(result.out, annotated_whole(text)) << length;
  }
}

TEST(Lookup, LostOutputOrUnreadableInputIsAFailure) {
  ChildOptions full;
  full.output = {StreamSetup::Kind::kPath, "/dev/full"};
  ChildResult result = run_lookup(kLinuxTable, full);
  EXPECT_EQ(result.exit_status, 1);
  // Standard error keeps the console's line ends.
  EXPECT_EQ(
      result.err,
      console_text("callsign-arp-lookup: the table could not be written to standard output\n"));

  ChildOptions directory;
  directory.input = {StreamSetup::Kind::kPath, "/"};
  result = run_lookup("", directory);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            console_text("callsign-arp-lookup: standard input could not be read to its end\n"));
}

// Addresses that the dialogue printed, looked up, give back the station that was asked for.
TEST(Lookup, NamesTheStationTheDialogueWasAskedFor) {
  const char* const callsigns[] = {"A", "K1", "N0C", "AB1C", "X1Y2Z", "ABCDEF", "9Z9Z9Z"};
  // Every SSID and every port appears with every callsign length; fewer runs where each is slow.
  const int step = program.quiet_period.count() > 500 ? 5 : 1;
  std::string dialogues;
  std::vector<std::string> expected;
  int n = 0;
  for (const char* callsign : callsigns) {
    for (int ssid = 0; ssid < 16; ++ssid) {
      for (int port = 1; port <= 16; port += 4) {
        if (n++ % step != 0) {
          continue;
        }
        const int port_answer = 1 + (port - 1 + ssid) % 16;
        std::string answers = callsign;
        answers += '-';
        answers += std::to_string(ssid) + "\n" + std::to_string(port_answer) + "\n44.0.0.1\n\n";
        const ChildResult run = run_program(answers);
        ASSERT_EQ(run.exit_status, 0);
        dialogues += run.out;
        std::string station = callsign;
        if (ssid != 0) {
          station += '-';
          station += std::to_string(ssid);
        }
        expected.push_back(station + " port " + std::to_string(port_answer));
      }
    }
  }
  const ChildResult result = run_lookup(dialogues);
  ASSERT_EQ(result.exit_status, 0);
  // Each dialogue's two report lines name its station.
  std::size_t at = 0;
  for (const std::string& station : expected) {
    for (int line = 0; line < 2; ++line) {
      const std::size_t found = result.out.find("    " + station, at);
      ASSERT_NE(found, std::string::npos) << station;
      at = found + 1;
    }
  }
}

}  // namespace

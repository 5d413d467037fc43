// callsign-arp-batch end to end: station lists in, ARP command lines out, or every wrong line
// reported and nothing written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/hardware_address.h"
#include "lookup/address_forms.h"
#include "tests/support/dialogue_harness.h"
#include "tests/support/temp_files.h"

namespace {

using namespace std::string_literals;

ChildResult run_batch(const std::vector<std::string>& arguments, const std::string& input = "",
                      const ChildOptions& options = {}) {
  return run_command(with_arguments(program.batch_command, arguments), input, options);
}

const std::string kSampleList =
    "# Our net on radio port 2\n"
    "N0CALL-7   2  44.131.91.2\n"
    "g4xyz-12   2  44.131.16.2   # lower case is fine\n"
    "QST        2  44.131.255.255\n";

struct ListCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string output;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class BatchList : public testing::TestWithParam<ListCase> {};

TEST_P(BatchList, WritesOneCommandPerStation) {
  const ListCase& c = GetParam();
  const ChildResult result = run_batch(c.arguments, c.input);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, console_text(c.output));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, BatchList,
    testing::Values(
        ListCase{"sample",
                 {},
                 kSampleList,
                 "ARP -s 44.131.91.2 9c:60:37:2e:5a:58\n"
                 "ARP -s 44.131.16.2 8e:68:89:8c:92:02\n"
                 "ARP -s 44.131.255.255 ff:ff:ff:ff:ff:ff\n"},
        ListCase{"hyphens",
                 {"--hyphens"},
                 kSampleList,
                 "ARP -s 44.131.91.2 9c-60-37-2e-5a-58\n"
                 "ARP -s 44.131.16.2 8e-68-89-8c-92-02\n"
                 "ARP -s 44.131.255.255 ff-ff-ff-ff-ff-ff\n"},
        ListCase{"interface",
                 {"--interface", "44.131.91.1"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -s 10.0.0.1 82:84:34:38:3c:40 44.131.91.1\n"},
        ListCase{"short_options_together",
                 {"-Hi44.131.91.1"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -s 10.0.0.1 82-84-34-38-3c-40 44.131.91.1\n"},
        ListCase{"delete",
                 {"--delete"},
                 kSampleList,
                 "ARP -d 44.131.91.2\nARP -d 44.131.16.2\nARP -d 44.131.255.255\n"},
        ListCase{"delete_on_interface",
                 {"-d", "--interface=44.0.0.1"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -d 10.0.0.1 44.0.0.1\n"},
        ListCase{"every_ssid_and_port_bit",
                 {},
                 "ABCDEF-15 16 1.2.3.4\nX1Y-07 3 1.2.3.5\nAB-1 1 1.2.3.6\nqst-15 16 1.2.3.7\n",
                 "ARP -s 1.2.3.4 82:84:37:3b:3f:43\nARP -s 1.2.3.5 b0:62:8e:03:02:00\n"
                 "ARP -s 1.2.3.6 82:84:02:00:00:00\nARP -s 1.2.3.7 ff:ff:ff:ff:ff:ff\n"},
        ListCase{"windows_file",
                 {},
                 "\xEF\xBB\xBF# made in Notepad\r\n\r\n  \t \r\nABCDEF\t1\t10.0.0.1\r\n"
                 "X1Y-7 3 10.0.0.2#no blank before the comment",
                 "ARP -s 10.0.0.1 82:84:34:38:3c:40\nARP -s 10.0.0.2 b0:62:8e:03:02:00\n"},
        ListCase{"empty", {}, "", ""},
        ListCase{"options_end_at_double_dash",
                 {"--", "-"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -s 10.0.0.1 82:84:34:38:3c:40\n"}),
    [](const testing::TestParamInfo<ListCase>& param_info) { return param_info.param.name; });

struct WrongCase {
  const char* name;
  std::string input;
  std::string errors;
};

void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

class BatchWrongLine : public testing::TestWithParam<WrongCase> {};

TEST_P(BatchWrongLine, IsReportedAndNothingIsWritten) {
  const WrongCase& c = GetParam();
  const ChildResult result = run_batch({}, "ABCDEF 1 10.0.0.1\n" + c.input);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, console_text(c.errors));
  EXPECT_EQ(result.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BatchWrongLine,
    testing::Values(
        WrongCase{"callsign_too_long", "N0CALLX 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: 'N0CALLX'\n"},
        WrongCase{"callsign_not_letters", "G/ABC 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: 'G/ABC'\n"},
        WrongCase{"callsign_empty", "-7 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: '-7'\n"},
        WrongCase{"ssid_16", "AB-16 2 44.0.0.1\n",
                  "-:2: SSID is not a number from 0 to 15: 'AB-16'\n"},
        WrongCase{"ssid_missing", "AB- 2 44.0.0.1\n",
                  "-:2: SSID is not a number from 0 to 15: 'AB-'\n"},
        WrongCase{"ssid_three_digits", "AB-007 2 44.0.0.1\n",
                  "-:2: SSID is not a number from 0 to 15: 'AB-007'\n"},
        WrongCase{"port_0", "AB 0 44.0.0.1\n", "-:2: port is not a number from 1 to 16: '0'\n"},
        WrongCase{"port_17", "AB 17 44.0.0.1\n", "-:2: port is not a number from 1 to 16: '17'\n"},
        WrongCase{"port_signed", "AB +2 44.0.0.1\n",
                  "-:2: port is not a number from 1 to 16: '+2'\n"},
        WrongCase{"ip_octet_too_big", "AB 2 44.0.0.256\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44.0.0.256'\n"},
        WrongCase{"ip_leading_zero", "AB 2 44.0.0.01\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44.0.0.01'\n"},
        WrongCase{"ip_three_numbers", "AB 2 44.0.1\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44.0.1'\n"},
        WrongCase{"ip_empty_number", "AB 2 44..0.1\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44..0.1'\n"},
        WrongCase{"fields_missing", "AB 2   # the address comes later\n",
                  "-:2: expected CALLSIGN[-SSID] PORT IP-ADDRESS: 'AB 2'\n"},
        WrongCase{"text_after_the_address", "AB 2 44.0.0.1 static now\n",
                  "-:2: unexpected text after the IP address: 'static now'\n"},
        WrongCase{"address_given_twice", "\nAB 2 10.0.0.1\n",
                  "-:3: IP address given already at -:1: '10.0.0.1'\n"},
        // Control characters and bytes beyond ASCII are shown, not sent to the terminal.
        WrongCase{"control_characters_escaped",
                  "AB\x1B[2J 2 44.0.0.1\n\xE9 1 1.1.1.1\n\0 1 1.1.1.1"s,
                  "-:2: callsign is not 1 to 6 letters and digits: 'AB\\x1B[2J'\n"
                  "-:3: callsign is not 1 to 6 letters and digits: '\\xE9'\n"
                  "-:4: callsign is not 1 to 6 letters and digits: '\\x00'\n"},
        // Every wrong line is reported, each with its number.
        WrongCase{"every_wrong_line",
                  "AB 2 44.0.0.1\nAB 99 44.0.0.2\nX1Y 3 44.0.0.3\nAB-99 2 44.0.0.4\n",
                  "-:3: port is not a number from 1 to 16: '99'\n"
                  "-:5: SSID is not a number from 0 to 15: 'AB-99'\n"}),
    [](const testing::TestParamInfo<WrongCase>& param_info) { return param_info.param.name; });

TEST(BatchFiles, AreReadInOrderAsOneList) {
  TempFiles files;
  const std::string first = files.write("first.txt", "ABCDEF 1 10.0.0.1\n");
  const std::string second = files.write("second.txt", "\xEF\xBB\xBFX1Y-7 3 10.0.0.2\n");
  const ChildResult result = run_batch({second, "-", first}, "AB-1 1 10.0.0.3\n");
  EXPECT_EQ(result.out, console_text("ARP -s 10.0.0.2 b0:62:8e:03:02:00\n"
                                     "ARP -s 10.0.0.3 82:84:02:00:00:00\n"
                                     "ARP -s 10.0.0.1 82:84:34:38:3c:40\n"));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(BatchFiles, FaultsNameTheirFileAndNothingIsWritten) {
  TempFiles files;
  const std::string first = files.write("first.txt", "ABCDEF 1 10.0.0.1\nAB 2 10.0.0.2\n");
  const std::string second = files.write("second.txt", "# again\nX1Y 1 10.0.0.2\n");
  const std::string missing = files.folder() + "/missing.txt";
  const ChildResult result = run_batch({first, missing, second});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            console_text("callsign-arp-batch: " + missing + ": No such file or directory\n" +
                         second + ":2: IP address given already at " + first + ":2: '10.0.0.2'\n"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(BatchCommandLine, AnswersAndRefusesAsGnuToolsDo) {
  ChildResult result = run_batch({"--help"});
  EXPECT_TRUE(
      result.out.starts_with(console_text("Usage: callsign-arp-batch [OPTION]... [FILE]...\n")));
  EXPECT_EQ(result.exit_status, 0);

  result = run_batch({"--version"});
  EXPECT_EQ(result.out, console_text("callsign-arp-batch (callsign-arp) " PROJECT_VERSION "\n"));
  EXPECT_EQ(result.exit_status, 0);

  const std::string hint = "Try 'callsign-arp-batch --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } refusals[] = {
      {{"-x"}, "callsign-arp-batch: unrecognized option '-x'\n"},
      {{"--frobnicate"}, "callsign-arp-batch: unrecognized option '--frobnicate'\n"},
      {{"--interface"}, "callsign-arp-batch: option '--interface' requires an argument\n"},
      {{"-i"}, "callsign-arp-batch: option '-i' requires an argument\n"},
      {{"--interface=44.1"},
       "callsign-arp-batch: --interface: not an IPv4 address in dotted decimal: '44.1'\n"},
  };
  for (const auto& refusal : refusals) {
    result = run_batch(refusal.arguments, kSampleList);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(refusal.error + hint)) << refusal.arguments[0];
    EXPECT_EQ(result.exit_status, 2);
  }
}

TEST(BatchOutput, LostOutputIsAFailureWithItsReason) {
  ChildOptions full;
  full.output = {StreamSetup::Kind::kPath, "/dev/full"};
  std::string list;
  for (int i = 0; i < 2000; ++i) {  // more than stdio's buffer
    list += "ABCDEF 1 10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\n";
  }
  for (const std::string& input : {kSampleList, list}) {
    const ChildResult result = run_batch({}, input, full);
    EXPECT_EQ(result.err,
              console_text("callsign-arp-batch: write error: No space left on device\n"));
    EXPECT_EQ(result.exit_status, 1);
  }
}

// The dialogue, given the same three answers, prints the same command inside its last line;
// and each address decodes back to its station and port.
TEST(BatchAndDialogue, AgreeOnEveryStation) {
  const struct {
    const char* callsign;
    int port;
    const char* station;  // as the lookup reads it back
    unsigned ssid;
  } stations[] = {{"N0CALL-7", 2, "N0CALL", 7}, {"g4xyz-12", 16, "G4XYZ", 12},
                  {"K1A", 1, "K1A", 0},         {"2E0ABC-15", 9, "2E0ABC", 15},
                  {"X1Y-0", 5, "X1Y", 0},       {"QST-3", 4, "QST", 0}};
  std::string list;
  int n = 0;
  for (const auto& s : stations) {
    list += std::string(s.callsign) + " " + std::to_string(s.port) + " 44.0.0." +
            std::to_string(++n) + "\n";
  }
  const ChildResult batch = run_batch({}, list);
  ASSERT_EQ(batch.exit_status, 0);
  const std::string crlf = program.crlf_line_ends ? "\r\n" : "\n";
  std::size_t at = 0;
  n = 0;
  for (const auto& s : stations) {
    const std::string ip = "44.0.0." + std::to_string(++n);
    const std::size_t end = batch.out.find(crlf, at);
    ASSERT_NE(end, std::string::npos);
    const std::string command = batch.out.substr(at, end - at);
    at = end + crlf.size();

    const ChildResult dialogue =
        run_program(std::string(s.callsign) + "\n" + std::to_string(s.port) + "\n" + ip + "\n\n");
    EXPECT_NE(dialogue.out.find("Type Now (" + command + ")" + crlf), std::string::npos) << command;

    HardwareAddress address;
    Station station;
    ASSERT_TRUE(parse_address_run(command.substr(command.rfind(' ') + 1), address)) << command;
    ASSERT_TRUE(decode_hardware_address(address, station)) << command;
    EXPECT_EQ(std::string(station.callsign, station.callsign_length), s.station);
    EXPECT_EQ(station.is_broadcast, s.station == std::string("QST"));
    if (!station.is_broadcast) {
      EXPECT_EQ(station.ssid, s.ssid);
      EXPECT_EQ(station.port_index + 1, s.port);
    }
  }
}

}  // namespace

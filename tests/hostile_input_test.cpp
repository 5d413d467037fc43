// Whatever arrives on standard input, the program gives a well-formed report and exit status 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/dialogue_harness.h"

namespace {

using namespace std::string_literals;

struct HostileCase {
  const char* name;
  std::string input;
  const char* address;
  std::string ip_address_text;
  StreamSetup stdin_setup = {};
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, StillGivesTheReport) {
  const HostileCase& c = GetParam();
  ChildOptions options;
  options.input = c.stdin_setup;
  const ChildResult result = run_program(c.input, options);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, transcript(c.address, c.ip_address_text));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

const std::string k10000Letters(10000, 'A');

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    testing::Values(
        HostileCase{"blanks_only", std::string(5000, ' ') + "\t\n\r\v\f\n", "40:40:00:00:00:00",
                    ""},
        // A NUL ends the text where it stands, as in the formatted read.
        HostileCase{"nul_bytes", "AB\0CD\n1\n1.\0.5\n\n"s, "82:84:00:00:00:00", "1."},
        HostileCase{"bytes_above_0x7f",
                    "\xE9\xC0"
                    "AB\xFF\n2\n\xA0\xB0\n\n",
                    "40:40:2d:30:00:00", "\xA0\xB0"},
        HostileCase{"control_characters",
                    "\x1B[2J\x07"
                    "A\n1\n\x01\x02\n\n",
                    "40:40:0c:50:00:2c", "\x01\x02"},
        // The rest of a long word is the next answer; what is left over ends the final wait.
        HostileCase{"10000_character_word", k10000Letters + "\n", "82:82:2c:2c:2c:2c",
                    k10000Letters.substr(0, 39)},
        HostileCase{"10000_digit_port", "AB\n1" + std::string(9999, '0') + "\n1.2.3.4\n\n",
                    "82:84:01:01:01:01", "1.2.3.4"},
        HostileCase{"10000_digit_negative_port",
                    "AB\n-" + std::string(10000, '0') + "\n1.2.3.4\n\n", "82:84:00:00:00:00",
                    "1.2.3.4"}),
    [](const testing::TestParamInfo<HostileCase>& param_info) { return param_info.param.name; });

// Bytes from a fixed linear congruential sequence, the same on every run.
std::string arbitrary_bytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

TEST(HostileInput, ArbitraryBytesGiveAWellFormedReport) {
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{17}, std::size_t{300}, std::size_t{1} << 20}) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      const ChildResult result = run_program(arbitrary_bytes(size, seed));
      ASSERT_FALSE(result.timed_out) << size << " bytes, seed " << seed;
      EXPECT_EQ(report_fault(result.out, program.crlf_line_ends), "")
          << size << " bytes, seed " << seed;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exit_status, 0);
    }
  }
}

}  // namespace

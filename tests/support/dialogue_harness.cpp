#include "tests/support/dialogue_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

ProgramUnderTest program;

std::string console_text(const std::string& text) {
  return with_line_ends(text, program.crlf_line_ends);
}

std::string report(const std::string& address, const std::string& ip_address_text) {
  return "\nThe HEX ADDR=" + address + "\n\nType Now (ARP -s " + ip_address_text + " " + address +
         ")\n";
}

std::string transcript(const std::string& address, const std::string& ip_address_text) {
  return console_text(kBanner + kPrompts + report(address, ip_address_text));
}

namespace {

ChildResult run_with_allowance(const std::vector<std::string>& command, const std::string& input,
                               ChildOptions options) {
  options.timeout = program.allowance;
  return run_child(command, input, options);
}

}  // namespace

ChildResult run_program(const std::string& input, const ChildOptions& options) {
  return run_with_allowance(program.command, input, options);
}

ChildResult run_lookup(const std::string& input, const ChildOptions& options) {
  return run_with_allowance(program.lookup_command, input, options);
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // What gtest leaves: [--crlf] [--slow] -- DIALOGUE... -- LOOKUP...
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--crlf") {
      program.crlf_line_ends = true;
    } else if (std::string_view(argv[i]) == "--slow") {
      program.allowance = std::chrono::milliseconds(60000);
      program.quiet_period = std::chrono::milliseconds(1500);
    }
  }
  std::vector<std::string>* command = &program.command;
  for (++i; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--") {
      command = &program.lookup_command;
    } else {
      command->emplace_back(argv[i]);
    }
  }
  if ((program.command.empty() || program.lookup_command.empty()) && !GTEST_FLAG_GET(list_tests)) {
    std::fprintf(stderr, "usage: e2e_test [--crlf] [--slow] -- DIALOGUE... -- LOOKUP...\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}

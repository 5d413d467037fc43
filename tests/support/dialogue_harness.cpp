/*
 * Holds the settings the end-to-end tests share, and the main that fills them from the command
 * line before any test runs. The run helpers pass the stored commands to run_child, and the text
 * helpers build the output expected from the same settings, so a test need not know which console
 * it runs against.
 */
#include "tests/support/dialogue_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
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
  // The pieces are joined first and converted once, so all of them get the same line ends.
  return console_text(kBanner + kPrompts + report(address, ip_address_text));
}

ChildResult run_command(const std::vector<std::string>& command, const std::string& input,
                        const ChildOptions& options) {
  ChildOptions allowed = options;
  // Replaces any timeout the caller set; only the stream setups in `options` take effect.
  allowed.timeout = program.allowance;
  return run_child(command, input, allowed);
}

std::vector<std::string> with_arguments(std::vector<std::string> command,
                                        const std::vector<std::string>& arguments) {
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

ChildResult run_program(const std::string& input, const ChildOptions& options) {
  return run_command(program.dialogue_command, input, options);
}

ChildResult run_lookup(const std::string& input, const ChildOptions& options) {
  return run_command(program.lookup_command, input, options);
}

int main(int argc, char** argv) {
  // Must come before the parsing below, since it takes gtest's own flags out of argv.
  testing::InitGoogleTest(&argc, argv);
  // What gtest leaves: [--crlf] [--slow] -- DIALOGUE... -- LOOKUP... -- BATCH...
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--crlf") {
      program.crlf_line_ends = true;
    } else if (std::string_view(argv[i]) == "--slow") {
      program.allowance = std::chrono::milliseconds(60000);
      program.quiet_period = std::chrono::milliseconds(1500);
    }
  }
  std::vector<std::string>* const commands[] = {&program.dialogue_command, &program.lookup_command,
                                                &program.batch_command};
  std::size_t which = 0;
  // The first ++i steps over the "--" that ended the options. Each of the next two moves on to the
  // next command, and a later one is kept as a word of the last: "-- a -- b x -- c -- d" gives
  // {a}, {b, x} and {c, --, d}.
  for (++i; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--" && which + 1 < std::size(commands)) {
      ++which;
    } else {
      commands[which]->emplace_back(argv[i]);
    }
  }
  // Listing the tests runs none of them, so it works without any commands.
  if ((program.dialogue_command.empty() || program.lookup_command.empty() ||
       program.batch_command.empty()) &&
      !GTEST_FLAG_GET(list_tests)) {
    std::fprintf(stderr,
                 "usage: e2e_test [--crlf] [--slow] -- DIALOGUE... -- LOOKUP... -- BATCH...\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}

#include "tests/support/dialogue_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

ProgramUnderTest program;

std::string console_text(const std::string& text) {
  if (!program.crlf_line_ends) {
    return text;
  }
  std::string converted;
  for (const char c : text) {
    if (c == '\n') {
      converted += '\r';
    }
    converted += c;
  }
  return converted;
}

const std::string kBanner =
    "\nTamsfel Call Conversion Utility.\n"
    "  Creates the HEX Hardware Address Needed for Static ARP Entries\n";
const std::string kPrompts = "\nEnter the Callsign:\nEnter the RadioPort:\nEnter IP Address:";

std::string report(const std::string& address, const std::string& ip_address_text) {
  return "\nThe HEX ADDR=" + address + "\n\nType Now (ARP -s " + ip_address_text + " " + address +
         ")\n";
}

std::string transcript(const std::string& address, const std::string& ip_address_text) {
  return console_text(kBanner + kPrompts + report(address, ip_address_text));
}

ChildResult run_program(const std::string& input, const ChildOptions& options) {
  ChildOptions with_allowance = options;
  with_allowance.timeout = program.allowance;
  return run_child(program.command, input, with_allowance);
}

ChildResult run_lookup(const std::string& input, const ChildOptions& options) {
  ChildOptions with_allowance = options;
  with_allowance.timeout = program.allowance;
  return run_child(program.lookup_command, input, with_allowance);
}

namespace {

bool is_address_text(std::string_view text) {
  if (text.size() != 17) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = i % 3 == 2 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::string report_fault(const std::string& out) {
  const std::string head = console_text(kBanner + kPrompts + "\nThe HEX ADDR=");
  const std::string middle = console_text("\n\nType Now (ARP -s ");
  const std::string tail = console_text(")\n");
  std::string_view rest = out;
  if (!consume(rest, head)) {
    return "banner, prompts or report line differ";
  }
  const std::string_view address = rest.substr(0, 17);
  rest.remove_prefix(address.size());
  if (!is_address_text(address) || !consume(rest, middle)) {
    return "malformed first report line";
  }
  if (!rest.ends_with(" " + std::string(address) + tail)) {
    return "second report line does not end with the same address";
  }
  const std::string_view ip = rest.substr(0, rest.size() - 18 - tail.size());
  if (ip.size() > 39) {
    return "IP-address text longer than 39 bytes";
  }
  for (const char c : ip) {
    if (c == ' ' || (c >= '\t' && c <= '\r') || c == '\0') {
      return "IP-address text holds a blank or NUL";
    }
  }
  return "";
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

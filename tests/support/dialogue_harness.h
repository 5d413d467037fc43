#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/report_check.h"

// What the end-to-end tests share: the programs under test and the texts the dialogue prints.
// The test's command line names them: [--crlf] [--slow] -- DIALOGUE... -- LOOKUP... -- BATCH...

struct ProgramUnderTest {
  std::vector<std::string> dialogue_command;  // callsign-arp
  std::vector<std::string> lookup_command;    // callsign-arp-lookup
  std::vector<std::string> batch_command;     // callsign-arp-batch
  // The Windows console ends each line with CR LF; nothing else may differ.
  bool crlf_line_ends = false;
  // How long a run may take (an emulator starts slowly) and how long to watch for a wait.
  std::chrono::milliseconds allowance{10000};
  std::chrono::milliseconds quiet_period{300};
};

extern ProgramUnderTest program;

// `text` with its line ends as the console under test writes them.
std::string console_text(const std::string& text);

// The two report lines after the last answer, with LF line ends.
std::string report(const std::string& address, const std::string& ip_address_text);

// Everything a whole run prints, with the console's line ends.
std::string transcript(const std::string& address, const std::string& ip_address_text);

ChildResult run_program(const std::string& input, const ChildOptions& options = {});
ChildResult run_lookup(const std::string& input, const ChildOptions& options = {});

// A program's command with arguments after it.
std::vector<std::string> with_arguments(std::vector<std::string> command,
                                        const std::vector<std::string>& arguments);

// Runs a command with the allowance of the program under test.
ChildResult run_command(const std::vector<std::string>& command, const std::string& input,
                        const ChildOptions& options = {});

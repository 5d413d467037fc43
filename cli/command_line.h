#pragma once

#include <getopt.h>

// What the project's own programs (not the dialogue, which takes no arguments) share on their
// command line, as GNU tools have it: --help and --version, and one way of refusing a wrong
// option or argument.

struct ProgramInfo {
  const char* name;  // as the program calls itself in its messages
  const char* help;  // the whole --help text
};

// Long option values above every character, for options without a short form.
enum : int { kHelpOption = 0x100, kVersionOption };

// --help and --version, to end a program's own table of long options before its terminator.
#define CALLSIGN_ARP_STANDARD_OPTIONS \
  {"help", no_argument, nullptr, kHelpOption}, { "version", no_argument, nullptr, kVersionOption }

// getopt_long over the program's options. --help and --version are answered here, and every
// option getopt_long does not accept is refused here; both end the program. Returns the next
// of the program's own options, or -1 when the options are over (optind is then the first
// operand).
int next_option(const ProgramInfo& program, int argc, char** argv, const char* short_options,
                const option* long_options);

// Refuses the command line: "PROGRAM: MESSAGE" and the --help hint on standard error, then
// exit status 2.
[[noreturn]] void refuse_command_line(const ProgramInfo& program, const char* message);

// The FILE operands after the options: standard input ("-") alone when there are none.
struct Operands {
  const char* const* names;
  int count;
};
Operands input_operands(int argc, char** argv);

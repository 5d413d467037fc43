#include "cli/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/output.h"
#include "cli/version.h"

namespace {

[[noreturn]] void refuse_with_hint(const ProgramInfo& program) {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program.name);
  std::exit(2);
}

[[noreturn]] void answer(const ProgramInfo& program, const char* text) {
  write_output(text, std::strlen(text));
  std::exit(finish_output(program.name));
}

// The option as it was written: the whole word for a long option, "-x" for a short one.
void describe_option(char* text, std::size_t size, char** argv) {
  const char* word = optind > 0 ? argv[optind - 1] : nullptr;
  if (word != nullptr && std::strncmp(word, "--", 2) == 0) {
    std::snprintf(text, size, "%s", word);
  } else {
    std::snprintf(text, size, "-%c", optopt > 0 && optopt < 0x7F ? optopt : '?');
  }
}

}  // namespace

void refuse_command_line(const ProgramInfo& program, const char* message) {
  std::fprintf(stderr, "%s: %s\n", program.name, message);
  refuse_with_hint(program);
}

int next_option(const ProgramInfo& program, int argc, char** argv, const char* short_options,
                const option* long_options) {
  opterr = 0;  // the messages are the project's own, the same on every platform
  // A leading ':' tells a missing argument apart from an unknown option.
  char colon_options[64] = ":";
  std::strncat(colon_options, short_options, sizeof colon_options - 2);
  optopt = 0;
#ifdef _WIN32
  // "/?" alone is how Windows programs are asked for their help.
  if (optind <= 1 && argc == 2 && std::strcmp(argv[1], "/?") == 0) {
    answer(program, program.help);
  }
#endif
  const int option = getopt_long(argc, argv, colon_options, long_options, nullptr);
  char written[256];
  switch (option) {
    case kHelpOption:
      answer(program, program.help);
    case kVersionOption: {
      char text[512];
      std::snprintf(text, sizeof text,
                    "%s (callsign-arp) %s\n"
                    "Copyright (C) 2026 The callsign-arp authors\n"
                    "License MIT: <https://opensource.org/licenses/MIT>.\n"
                    "This is free software: you are free to change and redistribute it.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n",
                    program.name, kProjectVersion);
      answer(program, text);
    }
    case ':':
      describe_option(written, sizeof written, argv);
      std::fprintf(stderr, "%s: option '%s' requires an argument\n", program.name, written);
      refuse_with_hint(program);
    case '?':
      describe_option(written, sizeof written, argv);
      std::fprintf(stderr, "%s: unrecognized option '%s'\n", program.name, written);
      refuse_with_hint(program);
    default:
      return option;
  }
}

Operands input_operands(int argc, char** argv) {
  static const char* const kStandardInput[] = {"-"};
  if (optind >= argc) {
    return {kStandardInput, 1};
  }
  return {argv + optind, argc - optind};
}

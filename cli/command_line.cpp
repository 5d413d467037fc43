#include "cli/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <string_view>

#include "cli/output.h"
#include "cli/version.h"
#include "text/quoted_text.h"

namespace {

[[noreturn]] void refuse_with_hint(const ProgramInfo& program) {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program.name);
  std::exit(2);
}

[[noreturn]] void answer(const ProgramInfo& program, const char* text) {
  write_output(text, std::strlen(text));
  std::exit(finish_output(program.name));
}

// The word getopt_long stopped at, and the long option's name in it ("--form=x": "form").
struct RefusedWord {
  const char* word;
  std::string_view long_name;  // empty for a short option
};

RefusedWord refused_word(int argc, char** argv) {
  const char* word = optind > 0 && optind <= argc ? argv[optind - 1] : nullptr;
  if (word == nullptr || std::strncmp(word, "--", 2) != 0 || word[2] == '\0') {
    return {word, {}};
  }
  const std::string_view name(word + 2);
  return {word, name.substr(0, name.find('='))};
}

// GNU getopt's own messages, with every word from the command line quoted so that no byte of
// it reaches the terminal as a control sequence.
void report_refused_option(const ProgramInfo& program, const RefusedWord& refused,
                           const option* long_options, bool missing_argument) {
  if (refused.long_name.empty()) {
    const char letter = static_cast<char>(optopt);
    const std::string shown = quoted_word(std::string_view(&letter, 1));
    std::fprintf(
        stderr,
        missing_argument ? "%s: option requires an argument -- %s\n" : "%s: invalid option -- %s\n",
        program.name, shown.c_str());
    return;
  }
  const std::string_view name = refused.long_name;
  const option* match = nullptr;  // the option meant: named whole, or the one it begins
  std::size_t beginning = 0;
  std::string possibilities;
  for (const option* o = long_options; o->name != nullptr; ++o) {
    if (name == o->name) {
      match = o;
      beginning = 1;
      break;
    }
    if (std::string_view(o->name).starts_with(name)) {
      match = o;
      ++beginning;
      possibilities += " '--" + std::string(o->name) + "'";
    }
  }
  const std::string named =
      quoted_word("--" + std::string(beginning == 1 ? std::string_view(match->name) : name));
  if (beginning > 1) {
    std::fprintf(stderr, "%s: option %s is ambiguous; possibilities:%s\n", program.name,
                 named.c_str(), possibilities.c_str());
  } else if (beginning == 1 && match->has_arg == no_argument) {
    // Told by the option itself: some getopt_long (BSD's, MinGW's) says ':' for this too.
    std::fprintf(stderr, "%s: option %s doesn't allow an argument\n", program.name, named.c_str());
  } else if (beginning == 1 && missing_argument) {
    std::fprintf(stderr, "%s: option %s requires an argument\n", program.name, named.c_str());
  } else {
    std::fprintf(stderr, "%s: unrecognized option %s\n", program.name,
                 quoted_word(refused.word).c_str());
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
    case '?':
      report_refused_option(program, refused_word(argc, argv), long_options, option == ':');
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

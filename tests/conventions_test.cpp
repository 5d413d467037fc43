// What the lookup and the batch tool share with GNU tools, and the dialogue where it applies:
// --version, --help within a console's width, file names quoted in messages, standard streams
// that are closed or cannot take the output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dialogue_harness.h"
#include "tests/support/temp_files.h"

namespace {

struct Tool {
  const char* name;
  const std::vector<std::string>& command;
};

std::vector<Tool> tools() {
  return {{"callsign-arp-lookup", program.lookup_command},
          {"callsign-arp-batch", program.batch_command}};
}

ChildResult run_tool(const Tool& tool, const std::vector<std::string>& arguments,
                     const std::string& input = "", const ChildOptions& options = {}) {
  return run_command(with_arguments(tool.command, arguments), input, options);
}

TEST(Conventions, VersionAsGnuProgramsPrintIt) {
  for (const Tool& tool : tools()) {
    const ChildResult result = run_tool(tool, {"--version"});
    EXPECT_EQ(result.out,
              console_text(std::string(tool.name) + " (callsign-arp) " PROJECT_VERSION "\n" +
                           "Copyright (C) 2026 The callsign-arp authors\n"
                           "License MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n"));
    EXPECT_EQ(result.exit_status, 0);
  }
}

// A default console is 80 columns wide, and a line of 80 would wrap on some.
TEST(Conventions, HelpFitsAConsole) {
  for (const Tool& tool : tools()) {
    const ChildResult result = run_tool(tool, {"--help"});
    EXPECT_EQ(result.exit_status, 0);
    const std::string line_end = program.crlf_line_ends ? "\r\n" : "\n";
    std::size_t lines = 0;
    for (std::size_t at = 0; at < result.out.size(); ++lines) {
      std::size_t end = result.out.find(line_end, at);
      ASSERT_NE(end, std::string::npos) << tool.name << ": the last line has no line end";
      EXPECT_LE(end - at, 79u) << tool.name << ": " << result.out.substr(at, end - at);
      at = end + line_end.size();
    }
    EXPECT_GT(lines, 10u) << tool.name;
  }
}

TEST(Conventions, HelpThatCannotBeWrittenIsAFailure) {
  ChildOptions full;
  full.output = {StreamSetup::Kind::kPath, "/dev/full"};
  for (const Tool& tool : tools()) {
    const ChildResult result = run_tool(tool, {"--help"}, "", full);
    EXPECT_EQ(result.err,
              console_text(std::string(tool.name) + ": write error: No space left on device\n"));
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A file name that holds control bytes or blanks is quoted, so that it can never send control
// sequences to the terminal; a plain one stands as it is.
TEST(Conventions, FileNamesAreQuotedAsGnuToolsQuoteThem) {
  if (program.crlf_line_ends) {
    GTEST_SKIP() << "Windows file names cannot hold control characters";
  }
  TempFiles files;
  const std::string folder = files.folder();
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {folder + "/plain-name_1.txt", folder + "/plain-name_1.txt"},
      {folder + "/x/\x1B[2J", "'" + folder + "/x/'$'\\033''[2J'"},
      {folder + "/a b", "'" + folder + "/a b'"},
      {folder + "/it's", "\"" + folder + "/it's\""},
      {folder + "/tab\there", "'" + folder + "/tab'$'\\t''here'"},
      {folder + "/caf\xC3\xA9\xFF", "'" + folder + "/caf\xC3\xA9'$'\\377'"},
      {folder + "/a:b", "'" + folder + "/a:b'"},
      // A surrogate's bytes and an overlong form are no UTF-8: said as bytes.
      {folder + "/a\xED\xBF\xBF", "'" + folder + "/a'$'\\355\\277\\277'"},
      {folder + "/a\xE0\x9F\xBF", "'" + folder + "/a'$'\\340\\237\\277'"},
  };
  for (const Tool& tool : tools()) {
    for (const auto& c : cases) {
      const ChildResult result = run_tool(tool, {c.name});
      EXPECT_EQ(result.err,
                std::string(tool.name) + ": " + c.shown + ": No such file or directory\n");
      EXPECT_EQ(result.exit_status, 1);
    }
  }
  // The same quoting where the batch tool names a file and a line.
  const std::string list = files.write("net list.txt", "AB 1 10.0.0.1\nAB 1 10.0.0.1\n");
  const ChildResult result = run_command(with_arguments(program.batch_command, {list}), "");
  EXPECT_EQ(result.err,
            "'" + list + "':2: IP address given already at '" + list + "':1: '10.0.0.1'\n");
}

// Each input is closed once it is read: more inputs than the process may hold descriptors.
TEST(Conventions, EachInputIsClosedOnceRead) {
  if (program.crlf_line_ends) {
    GTEST_SKIP() << "the descriptor limit is set by a POSIX shell";
  }
  if (program.lookup_command.front().find("valgrind") != std::string::npos) {
    GTEST_SKIP() << "valgrind keeps descriptors of its own beyond the limit";
  }
  TempFiles files;
  std::vector<std::string> tables;
  std::vector<std::string> lists;
  std::string listed;
  for (int i = 0; i < 40; ++i) {
    const std::string number = std::to_string(i);
    tables.push_back(files.write("t" + number + ".txt", "9c:60:37:2e:5a:58\n"));
    lists.push_back(files.write("l" + number + ".txt", "N0CALL-7 2 44.0.0." + number + "\n"));
    listed += "ARP -s 44.0.0." + number + " 9c:60:37:2e:5a:58\n";
  }
  const auto limited = [](const std::vector<std::string>& command,
                          const std::vector<std::string>& inputs) {
    std::vector<std::string> line = {"sh", "-c", "ulimit -n 16 && exec \"$@\"", "sh"};
    line.insert(line.end(), command.begin(), command.end());
    line.insert(line.end(), inputs.begin(), inputs.end());
    return run_command(line, "");
  };
  ChildResult result = limited(program.lookup_command, tables);
  std::string named;
  for (int i = 0; i < 40; ++i) {
    named += "9c:60:37:2e:5a:58    N0CALL-7 port 2\n";
  }
  EXPECT_EQ(result.out, named);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  result = limited(program.batch_command, lists);
  EXPECT_EQ(result.out, listed);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// With standard input closed, a FILE operand must not be read again as "-".
TEST(Conventions, AClosedStandardInputIsAnError) {
  TempFiles files;
  const std::string table = files.write("table.txt", "9c:60:37:2e:5a:58\n");
  const std::string list = files.write("list.txt", "N0CALL-7 2 44.131.91.2\n");
  ChildOptions closed;
  closed.input = {StreamSetup::Kind::kClosed, ""};
  // Wine hands a Windows program a closed descriptor as a handle whose reads fail with "Invalid
  // argument"; Windows itself has no handle there.
  const auto closed_error = [](const std::string& tool) {
    return console_text(
        tool + ": -: " + (program.crlf_line_ends ? "Invalid argument" : "Bad file descriptor") +
        "\n");
  };
  ChildResult result = run_tool(tools()[0], {table, "-"}, "", closed);
  EXPECT_EQ(result.out, "9c:60:37:2e:5a:58    N0CALL-7 port 2\n");
  EXPECT_EQ(result.err, closed_error("callsign-arp-lookup"));
  EXPECT_EQ(result.exit_status, 1);

  result = run_tool(tools()[1], {list, "-"}, "", closed);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, closed_error("callsign-arp-batch"));
  EXPECT_EQ(result.exit_status, 1);

  // Standard input is read once, however often "-" is named: the second finds its end.
  result = run_tool(tools()[0], {"-", "-"}, "9c:60:37:2e:5a:58\n");
  EXPECT_EQ(result.out, "9c:60:37:2e:5a:58    N0CALL-7 port 2\n");
  EXPECT_EQ(result.exit_status, 0);
  result = run_tool(tools()[1], {"-", "-"}, "N0CALL-7 2 44.131.91.2\n");
  EXPECT_EQ(result.out, console_text("ARP -s 44.131.91.2 9c:60:37:2e:5a:58\n"));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(Conventions, AFolderAsFileIsSaidToBeOne) {
  TempFiles files;
  for (const Tool& tool : tools()) {
    const ChildResult result = run_tool(tool, {files.folder()});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              console_text(std::string(tool.name) + ": " + files.folder() + ": Is a directory\n"));
    EXPECT_EQ(result.exit_status, 1);
  }
}

// An endless input into a full output ends at the first loss: whole reads, no short one, are
// no reason to keep going.
TEST(Conventions, EndlessInputIntoAFullOutputEnds) {
  if (program.crlf_line_ends) {
    GTEST_SKIP() << "Wine has no /dev/zero for a Windows program";
  }
  ChildOptions options;
  options.input = {StreamSetup::Kind::kPath, "/dev/zero"};
  options.output = {StreamSetup::Kind::kPath, "/dev/full"};
  const ChildResult result = run_tool(tools()[0], {}, "", options);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.err, "callsign-arp-lookup: write error: No space left on device\n");
  EXPECT_EQ(result.exit_status, 1);
}

// The dialogue reports a read that failed, after the report it could still give.
TEST(Conventions, TheDialogueReportsAFailedRead) {
  const struct {
    StreamSetup input;
    std::string reason;
  } cases[] = {{{StreamSetup::Kind::kClosed, ""}, "Bad file descriptor"},
               {{StreamSetup::Kind::kPath, "/"}, "Is a directory"}};
  for (const auto& c : cases) {
    ChildOptions options;
    options.input = c.input;
    const ChildResult result = run_program("", options);
    EXPECT_EQ(result.out, transcript("40:40:00:00:00:00", ""));
    if (program.crlf_line_ends) {
      // The Windows C runtime has its own words for these.
      EXPECT_TRUE(result.err.starts_with("callsign-arp: read error: ")) << result.err;
    } else {
      EXPECT_EQ(result.err, "callsign-arp: read error: " + c.reason + "\n");
    }
    EXPECT_EQ(result.exit_status, 1);
  }
}

// Answers that come over a pipe kept open: the last read still waits for its Enter.
TEST(Conventions, TheDialogueWaitsForTheLastEnterOnAnOpenPipe) {
  InteractiveChild dialogue(program.dialogue_command);
  dialogue.type("N0CALL-7\n2\n44.131.91.2\n");
  const std::string last = console_text("Type Now (ARP -s 44.131.91.2 9c:60:37:2e:5a:58)\n");
  ASSERT_TRUE(dialogue.wait_for_output_ending(last, program.allowance)) << dialogue.output();
  EXPECT_TRUE(dialogue.stays_waiting(program.quiet_period));
  dialogue.type("\n");
  EXPECT_EQ(dialogue.wait_for_exit(program.allowance), 0);
}

}  // namespace

namespace {

// A reader that has gone: the write fails with a broken pipe, said so, with exit status 1.
// SIGPIPE is ignored, as a shell's caller may have it, so that the program sees the error.
TEST(Conventions, ABrokenPipeIsSaidToBeOne) {
  std::string list;
  for (int i = 0; i < 30000; ++i) {
    list += "ABCDEF 1 10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\n";
  }
  const struct {
    const char* name;
    std::vector<std::string> command;
    std::string input;
  } cases[] = {{"callsign-arp-lookup", program.lookup_command, std::string(1 << 20, 'x')},
               {"callsign-arp-batch", program.batch_command, list}};
  for (const auto& c : cases) {
    std::vector<std::string> command = {
        "sh", "-c", "trap '' PIPE; { \"$@\"; echo \"status $?\" >&2; } | head -c 0", "sh"};
    command.insert(command.end(), c.command.begin(), c.command.end());
    const ChildResult result = run_command(command, c.input);
    EXPECT_EQ(result.err,
              console_text(std::string(c.name) + ": write error: Broken pipe\n") + "status 1\n");
  }
}

}  // namespace

namespace {

// "/?" alone is how Windows programs are asked for help; elsewhere it is a file's name.
TEST(Conventions, SlashQuestionMarkIsHelpOnWindows) {
  for (const Tool& tool : tools()) {
    const ChildResult help = run_tool(tool, {"--help"});
    const ChildResult result = run_tool(tool, {"/?"});
    if (program.crlf_line_ends) {
      EXPECT_EQ(result.out, help.out) << tool.name;
      EXPECT_EQ(result.exit_status, 0);
    } else {
      EXPECT_EQ(result.err, std::string(tool.name) + ": '/?': No such file or directory\n");
      EXPECT_EQ(result.exit_status, 1);
    }
  }
}

}  // namespace

#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// Runs a program as a child process with pipes on its standard streams, for tests that see
// exactly what a user would: the bytes written, their timing and the exit status.

// Where the child's standard input comes from, or its output goes.
struct StreamSetup {
  enum class Kind { kPipe, kClosed, kPath };
  Kind kind = Kind::kPipe;
  std::string path;  // for kPath: opened read-only for input, write-only for output
};

struct ChildOptions {
  StreamSetup input;
  StreamSetup output;
  std::chrono::milliseconds timeout{10000};
};

struct ChildResult {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when the child was killed by a signal or timed out
  bool timed_out = false;
};

// Feeds `input` (when standard input is a pipe, which is then closed) and collects everything
// until the child exits or the timeout kills it.
ChildResult run_child(const std::vector<std::string>& command, std::string_view input,
                      const ChildOptions& options = {});

// A child driven step by step over pipes, as a person at a console drives it.
class InteractiveChild {
 public:
  explicit InteractiveChild(const std::vector<std::string>& command);
  ~InteractiveChild();
  InteractiveChild(const InteractiveChild&) = delete;
  InteractiveChild& operator=(const InteractiveChild&) = delete;

  void type(std::string_view text);
  // Closes the child's standard input: the end of what is typed.
  void end_input();
  // Reads until everything seen so far ends with `text`; false if the timeout passes first.
  bool wait_for_output_ending(std::string_view text, std::chrono::milliseconds timeout);
  // True when the child prints nothing more and keeps running for the whole `period`.
  bool stays_waiting(std::chrono::milliseconds period);
  // Waits for the exit; its status, or -1 if it did not exit in time (it is then killed).
  int wait_for_exit(std::chrono::milliseconds timeout);
  const std::string& output() const { return out_; }

 private:
  // Reads what is available within `timeout`; false at end of output.
  bool read_some(std::chrono::milliseconds timeout);

  int pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string out_;
};

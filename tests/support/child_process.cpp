/*
 * Starts programs with fork and execvp and talks to them over pipes, in two ways. run_child does a
 * whole run in one call: a single poll loop feeds the input and drains both outputs until they end
 * or the deadline passes, and then the child is reaped. InteractiveChild keeps its child running
 * between calls; its methods share the two pipe ends, the text gathered in out_ and the exited_
 * flag, which records that the pid is already reaped and must not be killed or waited for again.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

void ignore_sigpipe() {
  // A child that exits without reading all its input must not kill the test with SIGPIPE.
  static const bool ignored = [] {
    // With the signal ignored, a write to a pipe nobody reads fails with an error instead, which
    // the write loops take as the end of the input.
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

void make_pipe(int fds[2]) {
  // Without O_CLOEXEC the child would keep its own copy of the write end of its input across exec
  // and never see that input end. The copies dup2 makes do not carry the flag, so the standard
  // streams stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
}

// In the child: puts `setup` in place as descriptor `target`; `pipe_end` is used for kPipe.
void place_stream(const StreamSetup& setup, int target, int pipe_end, int path_flags) {
  switch (setup.kind) {
    case StreamSetup::Kind::kPipe:
      dup2(pipe_end, target);
      break;
    case StreamSetup::Kind::kClosed:
      close(target);
      break;
    case StreamSetup::Kind::kPath: {
      const int fd = open(setup.path.c_str(), path_flags);
      if (fd < 0) {
        // _exit skips the exit handlers and stdio buffers the fork copied from the test. The 126
        // tells a path that would not open from a command that would not start (127).
        _exit(126);
      }
      dup2(fd, target);
      close(fd);
      break;
    }
  }
}

[[noreturn]] void exec_command(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  // execvp needs the null at the end and returns only on failure. The pointers borrow from
  // `command`, which must hold at least the program's name.
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Never negative, because poll takes a negative timeout as no limit. Part of a millisecond is
// dropped: 0.4 ms left gives 0.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& command, std::string_view input,
                      const ChildOptions& options) {
  ignore_sigpipe();
  int in_pipe[2], out_pipe[2], err_pipe[2];
  make_pipe(in_pipe);
  make_pipe(out_pipe);
  make_pipe(err_pipe);
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    place_stream(options.input, STDIN_FILENO, in_pipe[0], O_RDONLY);
    place_stream(options.output, STDOUT_FILENO, out_pipe[1], O_WRONLY);
    dup2(err_pipe[1], STDERR_FILENO);
    exec_command(command);
  }
  // The parent must let go of the child's ends: while it held a write end of an output, reading
  // that output would never reach its end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int to_child = in_pipe[1];
  if (options.input.kind != StreamSetup::Kind::kPipe) {
    close(to_child);
    to_child = -1;
  }
  // A blocking write of a large input could hang for good: the child stuck on a full output pipe,
  // the parent on a full input pipe. This way a write takes what fits and the loop goes back to
  // draining.
  fcntl(to_child, F_SETFL, O_NONBLOCK);

  ChildResult result;
  std::size_t written = 0;
  int open_outputs = 2;
  const Clock::time_point deadline = Clock::now() + options.timeout;
  while (open_outputs > 0 && !result.timed_out) {
    // Closing is what shows the child the end of its input. Empty input is closed on the first
    // pass, before poll.
    if (to_child >= 0 && written == input.size()) {
      close(to_child);
      to_child = -1;
    }
    // poll passes over negative descriptors, so a finished stream keeps its place in the array as
    // -1.
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
    const int ready = poll(fds, 3, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      result.timed_out = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN; the read that follows then returns 0,
      // which marks the end.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char buffer[65536];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          --open_outputs;
          fds[i].fd = -1;
          (i == 0 ? out_pipe[0] : err_pipe[0]) = -1;
        }
      }
    }
    if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(to_child, input.data() + written, input.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (errno != EAGAIN && errno != EINTR) {
        // Counting the rest as written makes the next pass close the pipe, while the outputs are
        // still collected.
        written = input.size();  // the child stopped reading
      }
    }
    if (out_pipe[0] < 0 && err_pipe[0] < 0) {
      break;
    }
  }
  for (int fd : {to_child, out_pipe[0], err_pipe[0]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  int status = 0;
  if (result.timed_out) {
    // What was read before the timeout is kept, and exit_status stays at its initial -1.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return result;
  }
  // The outputs are closed; the child may still be on its way out.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_status = decode_status(status);
  return result;
}

InteractiveChild::InteractiveChild(const std::vector<std::string>& command) {
  ignore_sigpipe();
  int in_pipe[2], out_pipe[2];
  make_pipe(in_pipe);
  make_pipe(out_pipe);
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // Only input and output are redirected; the child's standard error goes wherever the test's
    // own goes.
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    exec_command(command);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
}

InteractiveChild::~InteractiveChild() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {to_child_, from_child_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void InteractiveChild::type(std::string_view text) {
  // One write may take only part of the text, so the rest is sent again. After an error the
  // remainder is dropped without a report.
  while (!text.empty()) {
    const ssize_t n = write(to_child_, text.data(), text.size());
    if (n <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void InteractiveChild::end_input() {
  if (to_child_ >= 0) {
    close(to_child_);
    to_child_ = -1;
  }
}

bool InteractiveChild::read_some(std::chrono::milliseconds timeout) {
  pollfd fd = {from_child_, POLLIN, 0};
  // A timeout leaves the stream open, so it returns true; callers must check their own deadline.
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) {
    return true;
  }
  char buffer[4096];
  const ssize_t n = read(from_child_, buffer, sizeof buffer);
  if (n <= 0) {
    return false;
  }
  out_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool InteractiveChild::wait_for_output_ending(std::string_view text,
                                              std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // Text that has already arrived counts at once, but only at the very end: with "ab" read,
  // waiting for "a" goes on.
  while (!std::string_view(out_).ends_with(text)) {
    const int left = remaining_ms(deadline);
    if (left == 0 || !read_some(std::chrono::milliseconds(left))) {
      return std::string_view(out_).ends_with(text);
    }
  }
  return true;
}

bool InteractiveChild::stays_waiting(std::chrono::milliseconds period) {
  const std::size_t seen = out_.size();
  const Clock::time_point deadline = Clock::now() + period;
  for (int left = remaining_ms(deadline); left > 0; left = remaining_ms(deadline)) {
    if (!read_some(std::chrono::milliseconds(left))) {
      break;
    }
  }
  int status = 0;
  // WNOHANG returns 0 while the child runs. A child can be reaped only once, so its status is kept
  // here for a later wait_for_exit.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    status_ = decode_status(status);
  }
  return !exited_ && out_.size() == seen;
}

int InteractiveChild::wait_for_exit(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!exited_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = decode_status(status);
      break;
    }
    if (remaining_ms(deadline) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      return -1;
    }
    // Reading while waiting keeps the child from blocking on a full pipe; slices of at most 20 ms
    // let its exit be noticed soon.
    read_some(std::chrono::milliseconds(std::min(20, remaining_ms(deadline))));
  }
  return status_;
}

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/streams.h"

bool open_input(const char* operand, InputFile& file) {
  file.name = operand;
  if (std::strcmp(operand, "-") == 0) {
    file.descriptor = STDIN_FILENO;
    // A closed standard input is an error of its own, not an empty input.
    return fcntl(STDIN_FILENO, F_GETFD) != -1;
  }
  const int descriptor = open(operand, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0 || descriptor > STDERR_FILENO) {
    file.descriptor = descriptor;
    return descriptor >= 0;
  }
  // With a standard stream closed, the file got its number: moved up, it can never be read as
  // standard input or take the output.
  file.descriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(descriptor);
  errno = error;
  return file.descriptor >= 0;
}

long read_input(InputFile& file, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = read(file.descriptor, buffer, size);
    if (count >= 0 || errno != EINTR) {
      return static_cast<long>(count);
    }
  }
}

void close_input(InputFile& file) {
  if (file.descriptor != STDIN_FILENO) {
    close(file.descriptor);
  }
}

// POSIX streams have no text mode.
void use_binary_output() {}

void survive_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

int output_error_reason(int error) { return error; }

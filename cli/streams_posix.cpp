#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/output.h"
#include "cli/streams.h"

namespace {

bool standard_input_closed = false;  // at the start, before hold_standard_descriptors

bool open_standard_input(InputFile& file) {
  file.descriptor = STDIN_FILENO;
  // A closed standard input is an error of its own, not an empty input.
  if (standard_input_closed) {
    errno = EBADF;
    return false;
  }
  return fcntl(STDIN_FILENO, F_GETFD) != -1;
}

// `descriptor`, or a copy of it above the standard streams when it took the number of one.
bool keep_above_standard_streams(int descriptor, InputFile& file) {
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

}  // namespace

bool open_input(const char* operand, InputFile& file) {
  file.name = operand;
  if (std::strcmp(operand, "-") == 0) {
    return open_standard_input(file);
  }
  return keep_above_standard_streams(open(operand, O_RDONLY | O_CLOEXEC), file);
}

bool open_regular_input(const char* operand, InputFile& file, bool& not_regular) {
  not_regular = false;
  file.name = operand;
  if (std::strcmp(operand, "-") == 0) {
    return open_standard_input(file);
  }
  if (!keep_above_standard_streams(open(operand, O_RDONLY | O_CLOEXEC | O_NONBLOCK), file)) {
    return false;
  }
  struct stat status {};
  const bool known = fstat(file.descriptor, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    const int error = errno;
    not_regular = known;
    close(file.descriptor);
    errno = error;
    return false;
  }
  // Reads of a regular file never wait; the flag is dropped all the same.
  fcntl(file.descriptor, F_SETFL, 0);
  return true;
}

void hold_standard_descriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // It takes this number, the lowest free one, as those below it are open by now.
    open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (descriptor == STDIN_FILENO) {
      standard_input_closed = true;
    } else if (descriptor == STDOUT_FILENO) {
      note_output_closed();
    }
  }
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

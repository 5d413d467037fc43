#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/streams.h"

bool open_input(const char* operand, InputFile& file) {
  file.name = operand;
  if (std::strcmp(operand, "-") == 0) {
    file.descriptor = STDIN_FILENO;
    return true;
  }
  file.descriptor = open(operand, O_RDONLY | O_CLOEXEC);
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

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli/streams.h"

namespace {

bool is_directory(const char* path) {
  struct _stat status;
  return _stat(path, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}

}  // namespace

bool open_input(const char* operand, InputFile& file) {
  file.name = operand;
  if (std::strcmp(operand, "-") == 0) {
    file.descriptor = 0;
    // A closed standard input is an error of its own, not an empty input.
    const intptr_t handle = _get_osfhandle(0);
    if (handle == -1 || handle == -2 ||
        (GetFileType(reinterpret_cast<HANDLE>(handle)) == FILE_TYPE_UNKNOWN &&
         GetLastError() != NO_ERROR)) {
      errno = EBADF;
      return false;
    }
    // A console keeps its text mode, in which Ctrl+Z at the start of a line ends the input;
    // anything else is read as the bytes it holds.
    if (!_isatty(0)) {
      _setmode(0, _O_BINARY);
    }
    return true;
  }
  file.descriptor = _open(operand, _O_RDONLY | _O_BINARY);
  // The C runtime says only "Permission denied" for a folder.
  if (file.descriptor < 0 && errno == EACCES && is_directory(operand)) {
    errno = EISDIR;
  }
  return file.descriptor >= 0;
}

long read_input(InputFile& file, void* buffer, std::size_t size) {
  const unsigned request = size > 0x10000000u ? 0x10000000u : static_cast<unsigned>(size);
  return _read(file.descriptor, buffer, request);
}

void close_input(InputFile& file) {
  if (file.descriptor != 0) {
    _close(file.descriptor);
  }
}

void use_binary_output() { _setmode(_fileno(stdout), _O_BINARY); }

int output_error_reason(int error) {
  const DWORD system_error = GetLastError();
  // Windows says the pipe is being closed, or broken; Wine that it is not connected.
  const bool broken_pipe = system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
                           system_error == ERROR_PIPE_NOT_CONNECTED;
  if (error == EINVAL && broken_pipe) {
    return EPIPE;
  }
  return error;
}

// A write to a closed pipe fails on Windows already; no signal ends the process.
void survive_broken_pipe() {}

// Windows has no FIFO that an open waits on, and its standard handles are not numbers that a
// socket could take.
bool open_regular_input(const char* operand, InputFile& file, bool& not_regular) {
  not_regular = false;
  return open_input(operand, file);
}

void hold_standard_descriptors() {}

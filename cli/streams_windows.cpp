#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "cli/streams.h"

bool open_input(const char* operand, InputFile& file) {
  file.name = operand;
  if (std::strcmp(operand, "-") == 0) {
    file.descriptor = 0;
    // A console keeps its text mode, in which Ctrl+Z at the start of a line ends the input;
    // anything else is read as the bytes it holds.
    if (!_isatty(0)) {
      _setmode(0, _O_BINARY);
    }
    return true;
  }
  file.descriptor = _open(operand, _O_RDONLY | _O_BINARY);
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

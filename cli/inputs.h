#pragma once

#include <cerrno>

#include "cli/command_line.h"
#include "cli/diagnostics.h"
#include "cli/streams.h"

// Opens each FILE operand in turn and hands it to `read`, which returns false, with the reason
// in errno, when the input could not be read to its end. Each input that fails is reported as
// "PROGRAM: FILE: REASON" and the others are still read. Returns whether every one was read.
template <typename Read>
bool read_inputs(const char* program, const Operands& operands, Read read) {
  bool all_read = true;
  for (int i = 0; i < operands.count; ++i) {
    InputFile file;
    const char* const name = operands.names[i];
    const bool opened = open_input(name, file);
    if (!opened || !read(file)) {
      report_file_error(program, name, errno);
      all_read = false;
    }
    if (opened) {
      close_input(file);
    }
  }
  return all_read;
}

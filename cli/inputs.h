#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "cli/command_line.h"
#include "cli/diagnostics.h"
#include "cli/streams.h"

// Which inputs a program takes: any, or (where a FIFO with no writer or a device would block
// a program that must not wait) regular files and standard input alone.
enum class InputKinds { kAny, kRegularFiles };

// Opens the FILE operand `name` and hands it to `read` with its name, which returns false,
// with the reason in errno, when the input could not be read to its end; then closes it. A
// failure is reported as "PROGRAM: FILE: REASON". Returns whether it was read.
template <typename Read>
bool read_input_named(const char* program, const char* name, InputKinds kinds, Read read) {
  InputFile file;
  bool not_regular = false;
  const bool opened = kinds == InputKinds::kAny ? open_input(name, file)
                                                : open_regular_input(name, file, not_regular);
  const bool done = opened && read(file, name);
  if (not_regular) {
    report_file_problem(program, name, "not a regular file");
  } else if (!done) {
    report_file_error(program, name, errno);
  }
  if (opened) {
    close_input(file);
  }
  return done;
}

// Reads each FILE operand in turn as read_input_named does; one that fails leaves the others
// to be read. Returns whether every one was read.
template <typename Read>
bool read_inputs(const char* program, const Operands& operands, Read read) {
  bool all_read = true;
  for (int i = 0; i < operands.count; ++i) {
    all_read = read_input_named(program, operands.names[i], InputKinds::kAny, read) && all_read;
  }
  return all_read;
}

// The size of the pieces inputs are read in: large enough that a read costs little beside what
// is done with its bytes, small enough to stay in the cache.
constexpr std::size_t kInputPieceSize = std::size_t{1} << 16;

// What an input is read into, a piece at a time: the caller's, kept for all its inputs.
using InputBuffer = std::array<char, kInputPieceSize>;

// Reads `file` to its end in pieces through `buffer`, handing each to `take` with whether it
// filled the buffer (when it did not, nothing more was waiting). `take` returns false to stop
// reading. Returns false, with the reason in errno, when a read fails.
template <typename Take>
bool read_pieces(InputFile& file, InputBuffer& buffer, Take take) {
  for (;;) {
    const long count = read_input(file, buffer.data(), buffer.size());
    if (count <= 0) {
      return count == 0;
    }
    const auto size = static_cast<std::size_t>(count);
    if (!take(std::string_view(buffer.data(), size), size == buffer.size())) {
      return true;
    }
  }
}

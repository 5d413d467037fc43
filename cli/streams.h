#pragma once

#include <cstddef>

// The platform's streams under the programs' FILE operands and standard output. Each platform
// build links one definition of these.

// An input that is open for reading: a file, or standard input for the operand "-".
struct InputFile {
  const char* name;  // the operand as given, for messages
  int descriptor;
};

// Opens the operand for reading, as raw bytes. On failure returns false with the reason in errno.
bool open_input(const char* operand, InputFile& file);

// The same for an input that may not block the program: a FILE is opened without waiting (a
// FIFO with no writer, a device) and must be a regular file; `not_regular` is set, and false
// returned, when it is not. "-" is standard input, as for open_input.
bool open_regular_input(const char* operand, InputFile& file, bool& not_regular);

// Gives each of the descriptors 0, 1 and 2 that is closed to /dev/null, before the program
// opens anything, so that no file or socket of its own ever takes their numbers (a report
// would go into a socket). What was closed stays so for the program: standard input reads as
// closed, and standard output as lost (output.h).
void hold_standard_descriptors();

// Reads what is there, up to `size` bytes, waiting only while nothing is: so a pipe's or a
// terminal's lines arrive as they are written. Returns the count, 0 at the end of the input,
// or -1 with the reason in errno. One end-of-input from a terminal at the start of a line
// ends it (Ctrl-D; on Windows Ctrl+Z then Enter).
long read_input(InputFile& file, void* buffer, std::size_t size);

// Closes a file; standard input stays open.
void close_input(InputFile& file);

// Standard output passes every byte as written, CR LF included, where the platform has a text
// mode.
void use_binary_output();

// A write to a closed pipe fails with EPIPE instead of ending the process, so that a run whose
// work is more than its report (an apply) finishes that work; the loss is still said.
void survive_broken_pipe();

// The errno value for a write to standard output that failed with `error`, mended where the C
// runtime names the reason wrongly: Windows' says "Invalid argument" for a broken pipe.
int output_error_reason(int error);

#pragma once

#include <cstddef>
#include <cstdio>

// Standard output as the project's programs write it: buffered by stdio, and every loss
// remembered with the system's reason, so that a failed write is never reported as success
// however early it happened.

// Writes `size` bytes; false once any output has been lost.
bool write_output(const void* bytes, std::size_t size);

// Sends what is buffered on its way now, as before a wait for more input; false once any
// output has been lost.
bool flush_output();

// Flushes standard output and returns the exit status: 0, or 1 when any of it was lost, which
// is then said on standard error as "PROGRAM: write error: REASON".
int finish_output(const char* program);

// Where standard output goes instead of stdio, for a program that may never wait on it (a
// watch): write_output and flush_output hand their bytes to it.
struct OutputSink {
  void (*write)(void* context, const void* bytes, std::size_t size);
  void (*flush)(void* context);
  void* context;
};
void send_output_to(const OutputSink* sink);

// Notes a loss of output with its reason (an errno value), when nothing was lost before.
void note_output_error(int error);

// Notes that standard output was closed when the program began: whatever it writes is lost,
// and finish_output says so.
void note_output_closed();

// Notes a loss on `stream` with the reason in errno, if the stream has one and no earlier loss
// was noted. For programs that write with stdio directly; finish_output then reports it.
void note_output_loss(std::FILE* stream);

#include "cli/output.h"

#include <cerrno>
#include <cstring>

#include "cli/streams.h"

namespace {

int first_error = 0;  // errno of the first loss; 0 while nothing is lost
const OutputSink* sink = nullptr;

void note_loss_if_any() {
  if (first_error == 0 && std::ferror(stdout) != 0) {
    // A stream can fail without errno, as a closed descriptor with some C libraries.
    first_error = output_error_reason(errno != 0 ? errno : EIO);
  }
}

void report_write_error(const char* program, int error) {
  std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
}

}  // namespace

void send_output_to(const OutputSink* new_sink) { sink = new_sink; }

void note_output_error(int error) {
  if (first_error == 0) {
    first_error = error;
  }
}

void note_output_closed() { note_output_error(EBADF); }

void note_output_loss(std::FILE* stream) {
  if (stream == stdout) {
    note_loss_if_any();
  }
}

bool write_output(const void* bytes, std::size_t size) {
  if (sink != nullptr) {
    if (first_error == 0) {
      sink->write(sink->context, bytes, size);
    }
    return first_error == 0;
  }
  if (first_error == 0 && size > 0 && std::fwrite(bytes, 1, size, stdout) != size) {
    note_loss_if_any();
  }
  return first_error == 0;
}

bool flush_output() {
  if (sink != nullptr) {
    if (first_error == 0) {
      sink->flush(sink->context);
    }
    return first_error == 0;
  }
  if (first_error == 0 && std::fflush(stdout) != 0) {
    note_loss_if_any();
  }
  return first_error == 0;
}

int finish_output(const char* program) {
  flush_output();
  // The flag remembers a loss that no call reported, such as one inside an earlier fwrite.
  note_loss_if_any();
  if (first_error == 0) {
    return 0;
  }
  report_write_error(program, first_error);
  return 1;
}

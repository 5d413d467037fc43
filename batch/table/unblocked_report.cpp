#include "batch/table/unblocked_report.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "text/counted.h"

namespace {

// Past this, a round's lines are tried at once instead of held.
constexpr std::size_t kHeldBytes = std::size_t{1} << 16;

std::string lost_note(std::uint64_t lost) {
  return "... " + counted(lost, "report line lost", "report lines lost") + '\n';
}

}  // namespace

UnblockedReport::UnblockedReport() {
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) != 0 || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
    return;  // a file takes every write at once
  }
  if (S_ISSOCK(status.st_mode)) {
    way_ = Way::kSend;
    return;
  }
  // A pipe, a FIFO or a terminal: opened again, its own open file that alone does not wait.
  const int reopened = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (reopened >= 0) {
    descriptor_ = reopened;
    own_descriptor_ = true;
  }
}

UnblockedReport::~UnblockedReport() {
  flush();
  send_output_to(nullptr);
  if (own_descriptor_) {
    close(descriptor_);
  }
}

void UnblockedReport::take_standard_output() {
  std::fflush(stdout);
  sink_ = {[](void* context, const void* bytes, std::size_t size) {
             static_cast<UnblockedReport*>(context)->write(bytes, size);
           },
           [](void* context) { static_cast<UnblockedReport*>(context)->flush(); }, this};
  send_output_to(&sink_);
}

void UnblockedReport::write(const void* bytes, std::size_t size) {
  waiting_.append(static_cast<const char*>(bytes), size);
  if (waiting_.size() >= kHeldBytes) {
    flush();
  }
}

std::size_t UnblockedReport::write_some(const char* bytes, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count =
        way_ == Way::kSend
            ? send(descriptor_, bytes + written, size - written, MSG_DONTWAIT | MSG_NOSIGNAL)
            : ::write(descriptor_, bytes + written, size - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        note_output_error(errno);  // the reader is gone: all the rest is lost
      }
      break;
    }
  }
  return written;
}

void UnblockedReport::flush() {
  if (partial_.empty() && waiting_.empty()) {
    return;
  }
  // In order: the rest of a line begun, the note of what was lost, the lines that wait.
  std::string out = std::move(partial_);
  partial_.clear();
  const std::size_t note_start = out.size();
  if (lost_ > 0) {
    out += lost_note(lost_);
  }
  const std::size_t lines_start = out.size();
  out += waiting_;
  waiting_.clear();
  const std::size_t written = write_some(out.data(), out.size());
  if (written > note_start && lines_start > note_start) {
    lost_ = 0;  // the note went out, or began to
  }
  if (written == out.size()) {
    return;
  }
  std::size_t next = written;
  if (written < note_start) {
    next = note_start;  // the line begun before is not yet whole: its rest goes first next time
    partial_.assign(out, written, next - written);
  } else if (written > 0 && out[written - 1] != '\n') {
    // The reader has part of a line: the rest of it goes first next time.
    const std::size_t end = out.find('\n', written);
    next = end == std::string::npos ? out.size() : end + 1;
    partial_.assign(out, written, next - written);
  }
  // Whole lines not begun are dropped and counted; the note, if not begun, is counted already.
  const auto dropped = static_cast<std::uint64_t>(std::count(
      out.begin() + static_cast<std::ptrdiff_t>(std::max(next, lines_start)), out.end(), '\n'));
  lost_ += dropped;
  lost_total_ += dropped;
}

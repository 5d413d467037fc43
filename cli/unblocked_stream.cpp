#include "cli/unblocked_stream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "text/counted.h"

namespace {

// What comes in is taken into what is held at the latest by this size, or at a flush.
constexpr std::size_t kIncomingBytes = std::size_t{1} << 16;

}  // namespace

UnblockedStream::UnblockedStream(int descriptor, const char* one_lost, const char* many_lost)
    : descriptor_(descriptor), one_lost_(one_lost), many_lost_(many_lost) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
    return;  // a file takes every write at once, and keeps its O_APPEND
  }
  if (S_ISSOCK(status.st_mode)) {
    way_ = Way::kSend;
    return;
  }
  // A pipe, a FIFO or a terminal: opened again, its own open file that alone does not wait.
  const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
  reopened_.reset(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

UnblockedStream::~UnblockedStream() {
  finish();
  if (error_stream_ != nullptr) {
    stderr = previous_stderr_;
    std::fclose(error_stream_);
  }
  if (sink_.context != nullptr) {
    send_output_to(nullptr);
  }
}

void UnblockedStream::take_standard_output() {
  std::fflush(stdout);
  sink_ = {[](void* context, const void* bytes, std::size_t size) {
             static_cast<UnblockedStream*>(context)->write(bytes, size);
           },
           [](void* context) { static_cast<UnblockedStream*>(context)->flush(); }, this};
  send_output_to(&sink_);
}

void UnblockedStream::take_standard_error() {
  cookie_io_functions_t functions{};
  functions.write = [](void* context, const char* bytes, std::size_t size) -> ssize_t {
    auto* stream = static_cast<UnblockedStream*>(context);
    stream->write(bytes, size);
    stream->flush();
    return static_cast<ssize_t>(size);  // taken: held, written or counted as lost
  };
  error_stream_ = fopencookie(this, "w", functions);
  if (error_stream_ == nullptr) {
    return;
  }
  setvbuf(error_stream_, nullptr, _IOLBF, BUFSIZ);
  std::fflush(stderr);
  previous_stderr_ = stderr;
  stderr = error_stream_;
}

void UnblockedStream::write(const void* bytes, std::size_t size) {
  if (broken_) {
    return;
  }
  incoming_.append(static_cast<const char*>(bytes), size);
  if (incoming_.size() >= kIncomingBytes) {
    flush();
  }
}

void UnblockedStream::drop_lines(std::uint64_t count) {
  lost_ += count;
  lost_total_ += count;
}

void UnblockedStream::note_lost() {
  if (lost_ == 0) {
    return;
  }
  const std::string note = "... " + counted(lost_, one_lost_, many_lost_) + '\n';
  if (held_.size() - sent_ + note.size() <= kHeldBytes) {
    held_ += note;
    lost_ = 0;
  }
}

void UnblockedStream::take_lines() {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = incoming_.find('\n', start);
    if (end == std::string::npos) {
      // A line longer than anything taken at once is cut there, a line of its own.
      if (incoming_.size() - start < kIncomingBytes) {
        break;
      }
      end = start + kIncomingBytes - 1;
    }
    const std::size_t length = end + 1 - start;
    note_lost();
    if (lost_ == 0 && held_.size() - sent_ + length <= kHeldBytes) {
      held_.append(incoming_, start, length);
    } else {
      drop_lines(1);
    }
    start = end + 1;
  }
  incoming_.erase(0, start);
}

void UnblockedStream::send_held() {
  if (!pending()) {
    return;
  }
  // As much as the reader takes now: a write that takes a part leaves room for the next.
  for (std::size_t written;
       pending() && (written = write_some(held_.data() + sent_, held_.size() - sent_)) > 0;) {
    sent_ += written;
  }
  if (broken_ || sent_ == held_.size()) {
    held_.clear();
    sent_ = 0;
  } else if (sent_ >= held_.size() / 2) {
    held_.erase(0, sent_);  // each byte moved once at most for every one sent
    sent_ = 0;
  }
}

void UnblockedStream::flush() {
  if (broken_) {
    return;
  }
  take_lines();
  send_held();
  if (lost_ > 0) {
    note_lost();
    send_held();
  }
}

void UnblockedStream::finish() {
  if (!incoming_.empty() && incoming_.back() != '\n') {
    incoming_ += '\n';  // a last line, whole
  }
  flush();
  if (error_stream_ != nullptr) {
    std::fflush(error_stream_);
  }
  // What the reader has not taken by now is lost.
  if (pending()) {
    drop_lines(static_cast<std::uint64_t>(
        std::count(held_.begin() + static_cast<std::ptrdiff_t>(sent_), held_.end(), '\n')));
    held_.clear();
    sent_ = 0;
  }
}

std::size_t UnblockedStream::write_some(const char* bytes, std::size_t size) {
  const ssize_t count = way_ == Way::kSend
                            ? ::send(descriptor(), bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                            : ::write(descriptor(), bytes, size);
  if (count >= 0) {
    return static_cast<std::size_t>(count);
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    // The reader is gone, or the file is full: all the rest is lost.
    broken_ = true;
    if (sink_.context != nullptr) {
      note_output_error(errno);
    }
  }
  // Nothing taken now. (An interrupted write, which a non-blocking one never is and which the
  // watch's blocked signals leave none to interrupt, would be tried again.)
  return 0;
}

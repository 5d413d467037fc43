#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/output.h"
#include "cli/owned.h"

// Standard output or standard error for a program that may never wait on them (a watch): a
// reader that stops reading (`| sleep 60`) must not stop the keeping. What the reader does not
// take at once is held, up to kHeldBytes, and written as the reader takes it: the program waits
// for the stream to be writable in its own poll (descriptor() while pending()), never in a
// write. Past the bound, whole lines are dropped and counted, and "... 12 report lines lost"
// goes out as soon as there is room, before any line after them.
//
// The descriptor's own flags are left alone, as a terminal or pipe may be shared with others:
// a socket (the journal's) is written with MSG_DONTWAIT, and anything else that can wait (a
// pipe, a terminal) through a descriptor of its own opened without blocking. A file takes
// every write at once.
class UnblockedStream {
 public:
  // 1 MiB: more than the report of a round of 10,000 stations, whose lines are under 100 bytes.
  static constexpr std::size_t kHeldBytes = std::size_t{1} << 20;

  // `descriptor` is 1 or 2; `one_lost` and `many_lost` word the note of lines lost
  // ("report line lost", "report lines lost").
  UnblockedStream(int descriptor, const char* one_lost, const char* many_lost);
  ~UnblockedStream();
  UnblockedStream(const UnblockedStream&) = delete;
  UnblockedStream& operator=(const UnblockedStream&) = delete;

  // Becomes standard output for write_output and flush_output, until destroyed.
  void take_standard_output();
  // Becomes stdio's stderr, line-buffered, until destroyed.
  void take_standard_error();

  void write(const void* bytes, std::size_t size);
  // Sends what it can of what waits, without waiting.
  void flush();
  // The last flush, as the program ends: what the reader has not taken by then is lost.
  void finish();

  bool pending() const { return sent_ < held_.size(); }
  int descriptor() const { return reopened_ ? reopened_.get() : descriptor_; }
  // Lines dropped so far, said or not.
  std::uint64_t lines_lost() const { return lost_total_; }

 private:
  enum class Way { kWrite, kSend };
  // Moves the whole lines that came into what is held, or drops them where there is no room.
  void take_lines();
  void note_lost();
  void send_held();
  // One write of `bytes`, without waiting: the count taken, 0 where the reader has no room.
  std::size_t write_some(const char* bytes, std::size_t size);
  void drop_lines(std::uint64_t count);

  int descriptor_;
  const char* one_lost_;
  const char* many_lost_;
  Descriptor reopened_;  // a pipe's or terminal's own open file, which alone does not wait
  Way way_ = Way::kWrite;
  bool broken_ = false;   // the reader is gone: everything is dropped
  std::string incoming_;  // written, not yet taken into what is held
  std::string held_;      // to go out, in order, from sent_ on
  std::size_t sent_ = 0;
  std::uint64_t lost_ = 0;  // dropped since the last note of them
  std::uint64_t lost_total_ = 0;
  OutputSink sink_{};
  std::FILE* error_stream_ = nullptr;  // ours, while it is stderr
  std::FILE* previous_stderr_ = nullptr;
};

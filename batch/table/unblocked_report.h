#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/output.h"

// Standard output for a watch, which may never wait on its report: a reader that stops reading
// (`| sleep 60`) must not stop the keeping. Lines go out as far as the reader takes them
// without waiting; the rest are counted and dropped, whole lines only, and the next line that
// goes out is preceded by "... 12 report lines lost". A line the reader has part of is finished
// first. What waits is a round's lines at most, bounded.
//
// The descriptor's own flags are left alone, as a terminal or pipe may be shared with others:
// a socket (the journal's) is written with MSG_DONTWAIT, and anything else that can wait (a
// pipe, a terminal) through a descriptor of its own opened without blocking.
class UnblockedReport {
 public:
  UnblockedReport();
  ~UnblockedReport();
  UnblockedReport(const UnblockedReport&) = delete;
  UnblockedReport& operator=(const UnblockedReport&) = delete;

  // Becomes standard output for write_output and flush_output, until destroyed.
  void take_standard_output();

  void write(const void* bytes, std::size_t size);
  // Tries to send what waits.
  void flush();

  // Report lines dropped so far, said or not.
  std::uint64_t lines_lost() const { return lost_total_; }

 private:
  enum class Way { kWrite, kSend };
  // Writes what it can of `bytes` without waiting; returns the count written.
  std::size_t write_some(const char* bytes, std::size_t size);

  int descriptor_ = 1;
  bool own_descriptor_ = false;
  Way way_ = Way::kWrite;
  std::string waiting_;     // lines not yet tried
  std::string partial_;     // the rest of a line the reader has part of
  std::uint64_t lost_ = 0;  // dropped since the last note of them
  std::uint64_t lost_total_ = 0;
  OutputSink sink_{};
};

#include "lookup/run_finder.h"

namespace {

std::size_t end_of_run(std::string_view text, std::size_t at) {
  while (at < text.size() && is_address_run_byte(text[at])) {
    ++at;
  }
  return at;
}

bool starts_no_address(std::string_view text, std::size_t start) {
  return (text[start + 1] == '.') + (text[start + 2] == '.') + (text[start + 3] == '.') > 0;
}

// The run from `start`, whose bytes before `known_run_end` are run bytes already.
FoundRun run_from(std::string_view text, std::size_t start, std::size_t known_run_end) {
  const bool ruled_out = start + 3 < text.size() && starts_no_address(text, start);
  const std::size_t end = end_of_run(text, known_run_end);
  return {start, end, ruled_out, end == text.size()};
}

}  // namespace

FoundRun find_run(std::string_view text, std::size_t from) {
  for (std::size_t at = from;;) {
    const std::size_t look = at + kShortestAddressRun - 1;
    if (look >= text.size()) {
      // A run too short to have been looked at may still reach the end and go on.
      std::size_t start = text.size();
      while (start > at && is_address_run_byte(text[start - 1])) {
        --start;
      }
      if (start == text.size()) {
        return {text.size(), text.size(), false, false};
      }
      return run_from(text, start, text.size());
    }
    if (!is_address_run_byte(text[look])) {
      at = look + 1;
      continue;
    }
    // The run's start: the run bytes right before `look`, back to `at` at the most. All of
    // them are looked at, with no branch: on tables that is faster than stopping early.
    std::size_t run_bytes_before = 0;
    bool in_run = true;
    for (std::size_t back = 1; back < kShortestAddressRun; ++back) {
      in_run = in_run & is_address_run_byte(text[look - back]);
      run_bytes_before += in_run;
    }
    return run_from(text, look - run_bytes_before, look + 1);
  }
}

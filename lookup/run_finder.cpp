#include "lookup/run_finder.h"

#include <bit>
#include <cstdint>

#include "lookup/byte_classes.h"

namespace {

bool starts_no_address(std::string_view text, std::size_t start) {
  return !may_start_address(text.substr(start, 4));
}

// The run bytes right before `end`, back to `from` at the most.
std::size_t start_of_run(std::string_view text, std::size_t from, std::size_t end) {
  while (end > from && is_address_run_byte(text[end - 1])) {
    --end;
  }
  return end;
}

// How many of the kShortestAddressRun - 1 bytes right before `look` are run bytes, counted
// back from `look` to the first that is not. All of them are looked at, with no branch: on
// tables that is faster than stopping early. With SSE2 (every x86-64) the sixteen bytes up to
// `look` are judged at once where the piece holds them.
std::size_t run_bytes_before(std::string_view text, std::size_t look) {
  constexpr std::size_t kBefore = kShortestAddressRun - 1;
#if CALLSIGN_ARP_SSE2
  if (look >= 15) {
    const std::uint32_t run_bytes = sse2_class_bits(text.data() + look - 15, kAddressRunClass);
    // Bit 14 is the byte right before `look`: moved to the top, the ones from there down.
    const auto count = static_cast<std::size_t>(std::countl_one(run_bytes << 17));
    return count < kBefore ? count : kBefore;
  }
#endif
  std::size_t count = 0;
  bool in_run = true;
  for (std::size_t back = 1; back <= kBefore; ++back) {
    in_run = in_run & is_address_run_byte(text[look - back]);
    count += in_run;
  }
  return count;
}

}  // namespace

std::size_t end_of_run(std::string_view text, std::size_t at) {
  while (at < text.size() && is_address_run_byte(text[at])) {
    ++at;
  }
  return at;
}

void settle_run_end(std::string_view text, FoundRun& run) {
  if (run.looked_at < run.end) {
    run.end = end_of_run(text, run.looked_at);
    run.looked_at = run.end;
  }
}

FoundRun find_run(std::string_view text, std::size_t from) {
  // Whether the byte before `at` is in a run passed over as ruled out: a look that finds its
  // run starting at `at` has met that run again. Passing a run over without a look for its
  // end runs faster on tables than reading it to its end, whose length is any.
  bool in_passed_run = false;
  std::size_t passed_start = 0;
  for (std::size_t at = from;;) {
    const std::size_t look = at + kShortestAddressRun - 1;
    if (look >= text.size()) {
      // A run too short to have been looked at may still reach the end and go on.
      const std::size_t start = start_of_run(text, at, text.size());
      if (start == at && in_passed_run) {
        return {passed_start, text.size(), text.size(), true, true};
      }
      if (start == text.size()) {
        return {start, start, start, false, false};
      }
      return {start, text.size(), text.size(), true, starts_no_address(text, start)};
    }
    if (!is_address_run_byte(text[look])) {
      at = look + 1;
      in_passed_run = false;
      continue;
    }
    // The run's start: the run bytes right before `look`, back to `at` at the most.
    const std::size_t start = look - run_bytes_before(text, look);
    if (start == at && in_passed_run) {
      at = look + 1;
      continue;
    }
    if (starts_no_address(text, start)) {
      passed_start = start;
      in_passed_run = true;
      at = look + 1;
      continue;
    }
    // Most addresses in a table are of the longest form: such a run is left for its reading
    // to check, which looks at every byte anyway.
    const std::size_t longest_end = start + kLongestAddressRun;
    if (longest_end < text.size() && is_address_run_byte(text[longest_end - 1]) &&
        !is_address_run_byte(text[longest_end])) {
      return {start, longest_end, look + 1, false, false};
    }
    const std::size_t end = end_of_run(text, look + 1);
    if (end < text.size() && end - start < kShortestAddressRun) {
      // Too short to be an address, as a look that lands in a word's hex letters finds.
      at = end + 1;
      in_passed_run = false;
      continue;
    }
    return {start, end, end, end == text.size(), false};
  }
}

#pragma once

#include <cstddef>
#include <string_view>

#include "lookup/address_forms.h"

// Where the runs of address bytes (address_forms.h) that may be addresses lie in a piece of
// text, found without looking at most bytes: every address is a run of at least
// kShortestAddressRun such bytes, so a look at every kShortestAddressRun-th byte meets each
// one, and the run's start is found by looking back from there. A run whose first bytes rule
// it out is passed over: the one form with dots has four hex digits before its first, so a
// dot among the second to fourth bytes, as every IPv4 address has, rules it out however it
// goes on. It keeps no state: a run that goes on from the piece before is the caller's to
// carry.

struct FoundRun {
  std::size_t start;  // text.size() when there is none
  // The byte after it. Where the run may be of the longest form, its bytes after
  // `looked_at` are not looked at yet: `end` is then where that form would end, as the run
  // has a run byte before it and none at it. Reading the form checks every byte; where that
  // fails, settle_run_end() tells the run's real end.
  std::size_t end;
  std::size_t looked_at;  // the bytes from `start` up to here are known run bytes
  bool reaches_end;       // it goes on to the piece's end, and may go on in the next piece
  bool ruled_out;         // a run that reaches the end, already known to be no address
};

// The next run at or after `from` that may be an address or reaches the piece's end: every
// run long enough to be an address and not ruled out is found, whole once its end is
// settled; a shorter one may be too. No run may begin before `from` and go on into it.
FoundRun find_run(std::string_view text, std::size_t from);

// Looks at the bytes of a run that find_run() left unlooked at, and ends the run where they do.
void settle_run_end(std::string_view text, FoundRun& run);

// The end of the run bytes that begin at `at`.
std::size_t end_of_run(std::string_view text, std::size_t at);

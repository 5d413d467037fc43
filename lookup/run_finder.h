#pragma once

#include <cstddef>
#include <string_view>

#include "lookup/address_forms.h"

// Where the runs of address bytes (address_forms.h) lie in a piece of text, found without
// looking at most bytes: every address is a run of at least kShortestAddressRun such bytes,
// so a look at every kShortestAddressRun-th byte meets each one, and the run's start is found
// by looking back from there. It keeps no state: a run that goes on from the piece before is
// the caller's to carry.

struct FoundRun {
  std::size_t start;  // text.size() when there is none
  std::size_t end;    // the byte after it, or text.size() when it reaches the piece's end
  // Known to be no address from its first bytes, however it goes on: the one form with dots
  // has four hex digits before its first, so a dot among the second to fourth bytes, as
  // every IPv4 address has, rules it out.
  bool ruled_out;
  bool reaches_end;  // it may go on in the next piece
};

// The next run at or after `from` that a look meets: every run long enough to be an address
// is met, and one that reaches the piece's end, each whole; a shorter one may be too. No run
// may begin before `from` and go on into it.
FoundRun find_run(std::string_view text, std::size_t from);

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/hardware_address.h"
#include "lookup/address_forms.h"
#include "lookup/listed_stations.h"

// ARP table text (Linux `arp -n`/`ip neigh`, Windows and BSD `arp -a`, Cisco, Huawei, HP)
// copied byte for byte, but that each line holding station addresses gets its stations named
// before its line end: four spaces, then the stations in order joined by ", ", as in
// "    N0CALL-7 port 2, QST (broadcast)". A line's end is its LF and every CR right before it;
// a last line without an LF gets its names at the very end.
//
// It streams: the text comes in pieces of any size, and every byte is passed on as soon as it
// is known not to come before a line's names. Memory stays the same however long the text or
// its lines: the names held for a line that has not ended are at most kHeldNamesLimit bytes,
// and past that they are written where the limit is reached, and the line goes on (a line
// that long is no table's row).
constexpr std::size_t kHeldNamesLimit = 65536;
// Where output may go before a piece is over, so that a long run of it stays bounded: called
// with the text appended so far, which it writes and clears.
struct OutputDrain {
  void (*write)(void* context, std::string& text) = nullptr;
  void* context = nullptr;
};

// A run of address bytes that reached the end of a piece and may go on in the next.
struct CarriedRun {
  char head[kLongestAddressRun + 1] = {};  // its first bytes
  std::size_t length = 0;  // all of it so far, 0 for none; past the head's room it is no address
  bool ruled_out = false;  // its first bytes showed it no address already
};

// With a net's lists, a row whose IPv4 address, the last one before a station's address on its
// line and at most this many bytes before it, the lists give to another station, or that gives
// the station an address the lists do not, has the station's name followed by what the lists
// give instead: "K1ABC-5 port 1; the list gives 44.0.0.3 to N0CALL-1 port 1". Every table
// form gives a row's IP address before its hardware address.
constexpr std::size_t kRowAddressLookBack = 256;

struct LineAnnotator {
  StationNaming stations;  // which addresses are named
  CarriedRun carried;
  std::size_t held_crs = 0;  // CRs not yet written: the line's end may begin with them
  std::string names;         // the text that goes before the line at hand's end
  OutputDrain drain;         // for held CRs, written in pieces of 64 KiB
  // With lists: the last bytes of the line at hand that came in the pieces before, up to
  // kRowAddressLookBack of them, and whether more came before those.
  std::string line_tail;
  bool line_tail_cut = false;
};

// Appends to `out` what `text` gives, as far as it is known.
void annotate_lines(LineAnnotator& annotator, std::string_view text, std::string& out);

// Appends the rest at the end of the text.
void finish_lines(LineAnnotator& annotator, std::string& out);

#pragma once

#include <cstdio>

// Copies ARP table text (Windows `arp -a`, Linux `arp -n` or `ip neigh`) from `in` to `out`
// byte for byte, and names the station behind every station address it holds.
//
// An address is six groups of two hexadecimal digits, either case, joined all by ':' or all
// by '-', with no hexadecimal digit, ':' or '-' right before or after it. A line holding one or
// more station addresses gets, just before its line end (LF or CR LF, as it was; none for a
// last line without one), four spaces and its stations in order, joined by ", ".
//
// It streams: memory stays the same however long the input or its lines, but for the stations
// found on the line at hand.

enum class AnnotateOutcome { kDone, kInputFailed, kOutputFailed };

AnnotateOutcome annotate_arp_table(std::FILE* in, std::FILE* out);

#pragma once

#include <cstdio>

// The whole life of the program: banner, the three questions (callsign, radio port, IP
// address), the hardware address and the ARP command line that adds the static entry, then a
// wait for Enter. Returns the exit status: 0, or 1 when standard output could not be written
// or standard input could not be read (not its end, but a failure: a closed descriptor, a
// folder), said on standard error as "callsign-arp: write error: REASON" or
// "callsign-arp: read error: REASON".
int run_dialogue();

// The same dialogue over any pair of text streams. Returns false when some output was lost;
// the errno of a failed read, or 0, goes to `read_error`.
bool converse(std::FILE* in, std::FILE* out, int& read_error);

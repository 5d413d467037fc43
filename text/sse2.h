#pragma once

// Whether the programs look at sixteen bytes at a time with SSE2, which every x86-64 has. The
// build option CALLSIGN_ARP_SCALAR leaves it out, so that the byte-at-a-time twins of those
// paths are built and tested natively too, not only in the 32-bit Windows build.
#if defined(__SSE2__) && !defined(CALLSIGN_ARP_SCALAR)
#define CALLSIGN_ARP_SSE2 1
#include <emmintrin.h>
#else
#define CALLSIGN_ARP_SSE2 0
#endif

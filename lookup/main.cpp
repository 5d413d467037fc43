// callsign-arp-lookup: ARP table text on standard input, written back with the station behind
// every station address named at the end of its line.

#include <cstdio>

#include "lookup/annotator.h"
#include "cli/streams.h"

int main() {
  use_binary_output();
  switch (annotate_arp_table(stdin, stdout)) {
    case AnnotateOutcome::kDone:
      return 0;
    case AnnotateOutcome::kInputFailed:
      std::fputs("callsign-arp-lookup: standard input could not be read to its end\n", stderr);
      return 1;
    case AnnotateOutcome::kOutputFailed:
      break;
  }
  std::fputs("callsign-arp-lookup: the table could not be written to standard output\n", stderr);
  return 1;
}

// The lookup on arbitrary text gives exactly what a plain, whole-text reading gives: the
// streaming (chunks, held CRs, runs across reads) must never change a byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lookup/annotator.h"
#include "tests/support/annotated_whole.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;  // fmemopen needs a buffer; empty input is an end-to-end test case
  }
  const std::string written = run_on_streams(data, size, [](std::FILE* in, std::FILE* out) {
    require(annotate_arp_table(in, out) == AnnotateOutcome::kDone);
  });
  require(written == annotated_whole(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}

// The whole dialogue on arbitrary standard input: the report's two lines are well formed and
// carry the same address.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogue/dialogue.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/report_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;  // fmemopen needs a buffer; empty input is an end-to-end test case
  }
  const std::string written = run_on_streams(data, size, [](std::FILE* in, std::FILE* out) {
    int read_error = 0;
    require(converse(in, out, read_error) && read_error == 0);
  });
  require(report_fault(written, false).empty());
  return 0;
}

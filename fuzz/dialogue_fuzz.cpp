// The whole dialogue on arbitrary standard input: the report's two lines are well formed and
// carry the same address.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dialogue/dialogue.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kHead =
    "\nTamsfel Call Conversion Utility.\n"
    "  Creates the HEX Hardware Address Needed for Static ARP Entries\n"
    "\nEnter the Callsign:\nEnter the RadioPort:\nEnter IP Address:"
    "\nThe HEX ADDR=";
constexpr std::string_view kMiddle = "\n\nType Now (ARP -s ";
constexpr std::string_view kTail = ")\n";
constexpr std::size_t kAddressLength = 17;

bool is_address(std::string_view text) {
  if (text.size() != kAddressLength) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2 ? c != ':' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

void check_report(std::string_view out) {
  require(out.starts_with(kHead));
  out.remove_prefix(kHead.size());
  const std::string_view address = out.substr(0, kAddressLength);
  require(is_address(address));
  out.remove_prefix(address.size());
  require(out.starts_with(kMiddle));
  out.remove_prefix(kMiddle.size());
  require(out.ends_with(kTail));
  out.remove_suffix(kTail.size());
  require(out.ends_with(address));
  out.remove_suffix(address.size());
  require(out.ends_with(' '));
  out.remove_suffix(1);
  require(out.size() <= 39);
  for (const char c : out) {
    require(c != ' ' && !(c >= '\t' && c <= '\r') && c != '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;  // fmemopen needs a buffer; empty input is an end-to-end test case
  }
  const std::string written =
      run_on_streams(data, size, [](std::FILE* in, std::FILE* out) { require(converse(in, out)); });
  check_report(written);
  return 0;
}

#include "dialogue/dialogue.h"

#include <cstdint>

#include "dialogue/console_input.h"
#include "dialogue/upper_case.h"
#include "encoding/ax25_address.h"
#include "encoding/hardware_address.h"

namespace {

constexpr std::size_t kCallsignMaxLength = 10;
constexpr std::size_t kIpAddressMaxLength = 39;

struct DialogueValues {
  char callsign_text[kCallsignMaxLength + 1];
  DecimalValue port_number;
  std::int32_t port_index;
  char ip_address_text[kIpAddressMaxLength + 1];
  Ax25Address address_field;
  HardwareAddress hardware_address;
};

DialogueValues values;

// Answers 1 to 16 are radio ports 0 to 15; 0 is taken as the first port too.
std::int32_t port_index_for(DecimalValue port_number) {
  return port_number.is_zero ? 0 : static_cast<std::int32_t>(port_number.low_bits - 1u);
}

// Output is flushed before every read so that each prompt is seen before the wait for it.
void ask(std::FILE* out, const char* prompt) {
  std::fputs(prompt, out);
  std::fflush(out);
}

}  // namespace

bool converse(std::FILE* in, std::FILE* out) {
  values = {};
  ConsoleInput input = console_input(in);

  std::fputs("\n", out);
  std::fputs(
      "Tamsfel Call Conversion Utility.\n"
      "  Creates the HEX Hardware Address Needed for Static ARP Entries\n",
      out);
  ask(out, "\nEnter the Callsign:");
  read_word(input, values.callsign_text, kCallsignMaxLength);
  upper_case_in_place(values.callsign_text);
  ask(out, "\nEnter the RadioPort:");
  read_decimal(input, values.port_number);
  values.port_index = port_index_for(values.port_number);
  ask(out, "\nEnter IP Address:");
  read_word(input, values.ip_address_text, kIpAddressMaxLength);

  encode_callsign(values.callsign_text, values.address_field);
  map_hardware_address(values.address_field, values.port_index, values.hardware_address);

  const HardwareAddress& a = values.hardware_address;
  std::fputs("\n", out);
  std::fprintf(out, "The HEX ADDR=%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x\n\n", unsigned{a[0]},
               unsigned{a[1]}, unsigned{a[2]}, unsigned{a[3]}, unsigned{a[4]}, unsigned{a[5]});
  std::fprintf(out, "Type Now (ARP -s %s %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x)\n",
               values.ip_address_text, unsigned{a[0]}, unsigned{a[1]}, unsigned{a[2]},
               unsigned{a[3]}, unsigned{a[4]}, unsigned{a[5]});
  std::fflush(out);
  discard_char(input);
  discard_char(input);

  return std::fflush(out) == 0 && std::ferror(out) == 0;
}

int run_dialogue() {
  if (converse(stdin, stdout)) {
    return 0;
  }
  std::fputs("callsign-arp: the report could not be written to standard output\n", stderr);
  return 1;
}

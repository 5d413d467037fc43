/*
 * Collects the answers in one DialogueValues, then passes them on: callsign text to address field,
 * field and port index to hardware address, address to printed text. All reads share one
 * ConsoleInput, so whatever one answer leaves unread is what the next question reads.
 */
#include "dialogue/dialogue.h"

#include <cstdint>
#include <cstring>

#include "cli/output.h"
#include "dialogue/console_input.h"
#include "dialogue/upper_case.h"
#include "encoding/address_text.h"
#include "encoding/ax25_address.h"
#include "encoding/hardware_address.h"

namespace {

constexpr const char* kProgramName = "callsign-arp";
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

// Answers 1 to 16 are radio ports 0 to 15; 0 is taken as the first port too.
std::int32_t port_index_for(DecimalValue port_number) {
  // Without the zero case, 0 - 1 would wrap to 0xFFFFFFFF, whose low four bits select port 15.
  // Larger answers wrap around in the address: 17 gives index 16, which is port 0 again.
  return port_number.is_zero ? 0 : static_cast<std::int32_t>(port_number.low_bits - 1u);
}

// Output is flushed before every read so that each prompt is seen before the wait for it.
void ask(std::FILE* out, const char* prompt) {
  std::fputs(prompt, out);
  std::fflush(out);
  note_output_loss(out);
}

}  // namespace

bool converse(std::FILE* in, std::FILE* out, int& read_error) {
  // Zeroed because a read that finds nothing leaves its target as it was: a callsign or IP address
  // never given is then an empty text.
  DialogueValues values{};
  ConsoleInput input = console_input(in);

  std::fputs("\n", out);
  std::fputs(
      "Tamsfel Call Conversion Utility.\n"
      "  Creates the HEX Hardware Address Needed for Static ARP Entries\n",
      out);
  ask(out, "\nEnter the Callsign:");
  read_word(input, values.callsign_text, kCallsignMaxLength);
  // Has to come before encoding: the address field keeps the case of a letter, but the 6-bit codes
  // of the hardware address exist for upper case alone.
  upper_case_in_place(values.callsign_text);
  ask(out, "\nEnter the RadioPort:");
  read_decimal(input, values.port_number);
  values.port_index = port_index_for(values.port_number);
  ask(out, "\nEnter IP Address:");
  read_word(input, values.ip_address_text, kIpAddressMaxLength);

  encode_callsign(values.callsign_text, values.address_field);
  map_hardware_address(values.address_field, values.port_index, values.hardware_address);

  const AddressText address = format_hardware_address(values.hardware_address);
  std::fputs("\n", out);
  std::fprintf(out, "The HEX ADDR=%s\n\n", address.data());
  std::fprintf(out, "Type Now (ARP -s %s %s)\n", values.ip_address_text, address.data());
  std::fflush(out);
  note_output_loss(out);
  // The first call takes the newline that ended the IP address line, the second waits for Enter.
  discard_char(input);
  discard_char(input);

  // ferror also catches a write that failed earlier, which a successful last flush would not show.
  const bool all_written = std::fflush(out) == 0 && std::ferror(out) == 0;
  note_output_loss(out);
  read_error = input.read_error;
  return all_written;
}

int run_dialogue() {
  int read_error = 0;
  converse(stdin, stdout, read_error);
  // Runs whether or not reading failed; a read error then makes the exit status 1 whatever this
  // returned.
  const int status = finish_output(kProgramName);
  if (read_error != 0) {
    std::fprintf(stderr, "%s: read error: %s\n", kProgramName, std::strerror(read_error));
    return 1;
  }
  return status;
}

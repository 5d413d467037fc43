// Properties of the encoder and the mapping that hold for every callsign text and port index.
// Input: four bytes of port index (little-endian), then the callsign text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "encoding/ax25_address.h"
#include "encoding/callsign_alphabet.h"
#include "encoding/hardware_address.h"
#include "fuzz/fuzz_support.h"
#include "text/ascii.h"

namespace {

std::int32_t port_index_from(const std::uint8_t* data) {
  const std::uint32_t bits =
      data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24);
  return static_cast<std::int32_t>(bits);
}

bool is_callsign_character_byte(std::uint8_t byte) {
  const char c = static_cast<char>(byte >> 1);
  return (byte & 1u) == 0 && (c == ' ' || is_ascii_letter_or_digit(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  const std::int32_t port_index = port_index_from(data);
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

  Ax25Address field;
  field.fill(0x00);
  encode_callsign(text.c_str(), field);
  Ax25Address field_again;
  field_again.fill(0xFF);
  encode_callsign(text.c_str(), field_again);
  require(field == field_again);

  for (std::size_t i = 0; i < 6; ++i) {
    require(is_callsign_character_byte(field[i]));
  }
  require((field[6] & 0x61u) == 0x60u);

  HardwareAddress address;
  map_hardware_address(field, port_index, address);
  const bool is_broadcast =
      std::equal(kBroadcastCallsign.begin(), kBroadcastCallsign.end(), field.begin());
  const HardwareAddress all_ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  require((address == all_ones) == is_broadcast);

  // Another port index changes nothing but the port bits: bit 0 of bytes 2-5.
  HardwareAddress other_port;
  map_hardware_address(field, port_index ^ 0x5A5A5A5F, other_port);
  for (std::size_t i = 0; i < 6; ++i) {
    const unsigned port_bits = i >= 2 && !is_broadcast ? 1u : 0u;
    require(((address[i] ^ other_port[i]) & ~port_bits) == 0);
  }
  return 0;
}

#include "encoding/hardware_address.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "encoding/callsign_alphabet.h"

namespace {

// Bits 7-2 of address bytes 2-5 for each field byte: its 6-bit code, shifted into place.
constexpr std::array<std::uint8_t, 256> make_code_bits() {
  std::array<std::uint8_t, 256> bits{};
  for (std::size_t byte = 0; byte < bits.size(); ++byte) {
    bits[byte] = static_cast<std::uint8_t>(kCallsignCodes[byte] << 2);
  }
  return bits;
}

constexpr std::array<std::uint8_t, 256> kCodeBits = make_code_bits();
static_assert(kCodeBits[shifted('A')] == 0x2C && kCodeBits[0x41] == 0x94);

// Bits 1-0 of address byte 2+k, for k = 0-3: SSID bit k as bit 1, port bit k as bit 0.
constexpr std::uint8_t identity_bits(unsigned ssid, unsigned port, unsigned k) {
  return static_cast<std::uint8_t>((((ssid >> k) & 1u) << 1) | ((port >> k) & 1u));
}

}  // namespace

void map_hardware_address(const Ax25Address& field, std::int32_t port_index,
                          HardwareAddress& address) {
  if (std::equal(kBroadcastCallsign.begin(), kBroadcastCallsign.end(), field.begin())) {
    address.fill(0xFF);
    return;
  }
  const unsigned ssid = (field[6] & 0x1Eu) >> 1;
  const unsigned port = static_cast<std::uint32_t>(port_index) & 0xFu;
  // Built whole and stored once.
  address = {field[0],
             field[1],
             static_cast<std::uint8_t>(kCodeBits[field[2]] | identity_bits(ssid, port, 0)),
             static_cast<std::uint8_t>(kCodeBits[field[3]] | identity_bits(ssid, port, 1)),
             static_cast<std::uint8_t>(kCodeBits[field[4]] | identity_bits(ssid, port, 2)),
             static_cast<std::uint8_t>(kCodeBits[field[5]] | identity_bits(ssid, port, 3))};
}

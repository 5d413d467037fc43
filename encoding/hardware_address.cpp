#include "encoding/hardware_address.h"

#include <algorithm>
#include <cstddef>

#include "encoding/callsign_alphabet.h"

void map_hardware_address(const Ax25Address& field, std::int32_t port_index,
                          HardwareAddress& address) {
  if (std::equal(kBroadcastCallsign.begin(), kBroadcastCallsign.end(), field.begin())) {
    address.fill(0xFF);
    return;
  }
  const unsigned ssid = (field[6] & 0x1Eu) >> 1;
  const unsigned port = static_cast<std::uint32_t>(port_index) & 0xFFu;
  address[0] = field[0];
  address[1] = field[1];
  for (std::size_t k = 0; k < 4; ++k) {
    const unsigned code = kCallsignCodes[field[2 + k]];
    address[2 + k] =
        static_cast<std::uint8_t>((code << 2) | (((ssid >> k) & 1u) << 1) | ((port >> k) & 1u));
  }
}

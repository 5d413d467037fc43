#include "batch/forms/station_ports.h"

#include <bit>

namespace {

// Bit 0 of bytes 2-5 carries the port index.
constexpr std::uint64_t kPortBits = 0x0000'0101'0101;

std::uint64_t address_value(const HardwareAddress& address) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : address) {
    value = value << 8 | byte;
  }
  return value;
}

constexpr std::uint16_t port_bit(std::uint64_t value) {
  const unsigned port = static_cast<unsigned>((value >> 24 & 1) | (value >> 15 & 2) |
                                              (value >> 6 & 4) | (value << 3 & 8));
  return static_cast<std::uint16_t>(1u << port);
}

static_assert(port_bit(0x0000'0000'0000) == 1);      // port index 0
static_assert(port_bit(0x0000'0100'0000) == 2);      // byte 2 carries bit 0
static_assert(port_bit(0x0000'0000'0001) == 0x100);  // byte 5 carries bit 3

constexpr std::uint64_t kHashMultiplier = 0x9E3779B97F4A7C15u;

}  // namespace

std::size_t StationPorts::probe(std::uint64_t station) const {
  std::size_t at =
      static_cast<std::size_t>((station * kHashMultiplier) >> 32) & (slots_.size() - 1);
  while (slots_[at] != 0 && slots_[at] >> 16 != station) {
    at = (at + 1) & (slots_.size() - 1);
  }
  return at;
}

StationPorts::StationPorts(const StationEntries& entries) {
  slots_.assign(std::bit_ceil(entries.size() * 4 / 3 + 2), 0);
  for (const StationEntry& entry : entries) {
    const std::uint64_t value = address_value(entry.hardware_address);
    const std::uint64_t station = value & ~kPortBits;
    std::uint64_t& slot = slots_[probe(station)];
    slot = station << 16 | (slot & 0xFFFF) | port_bit(value);
  }
}

bool StationPorts::on_several_ports(const HardwareAddress& address) const {
  const std::uint64_t station = address_value(address) & ~kPortBits;
  return std::popcount(static_cast<std::uint16_t>(slots_[probe(station)] & 0xFFFF)) > 1;
}

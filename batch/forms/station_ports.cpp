/*
 * Hashes the list's entries once, in the constructor, so that a later query costs a lookup and not
 * a scan. Building and querying both go through the same probe, on the address with its port bits
 * cleared. Slots hold entry numbers, not addresses, so the entries must outlive the set unchanged;
 * a station that is not listed ends on a free slot and answers false.
 */
#include "batch/forms/station_ports.h"

#include <bit>

namespace {

// Bit 0 of bytes 2-5 carries the port index.
constexpr std::uint64_t kPortBits = 0x0101'0101;

constexpr std::uint64_t address_value(const HardwareAddress& address) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : address) {
    value = value << 8 | byte;
  }
  return value;
}

static_assert(address_value({0, 0, 1, 1, 1, 1}) == kPortBits);
static_assert(address_value({0x9c, 0x60, 0x37, 0x2e, 0x5a, 0x58}) == 0x9c60'372e'5a58);

constexpr std::uint32_t kSeveralPorts = 1;

}  // namespace

std::size_t StationPorts::probe(std::uint64_t station) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>((station * 0x9E3779B97F4A7C15u) >> 32) & mask;
  while (slots_[at] != 0 && (address_value(entries_[(slots_[at] >> 1) - 1].hardware_address) &
                             ~kPortBits) != station) {
    at = (at + 1) & mask;
  }
  return at;
}

StationPorts::StationPorts(const StationEntries& entries) : entries_(entries) {
  // A power of two lets the probe mask instead of divide, and a free slot always remains to end
  // its loop: 5 entries give 5 / 3 * 4 + 4 = 8 slots, none give 4.
  slots_.assign(std::bit_ceil(entries.size() / 3 * 4 + 4), 0);
  for (std::size_t number = 0; number < entries.size(); ++number) {
    const HardwareAddress& address = entries[number].hardware_address;
    std::uint32_t& slot = slots_[probe(address_value(address) & ~kPortBits)];
    if (slot == 0) {
      slot = static_cast<std::uint32_t>(number + 1) << 1;
    } else if (entries_[(slot >> 1) - 1].hardware_address != address) {
      slot |= kSeveralPorts;  // the same station, another port
    }
  }
}

bool StationPorts::on_several_ports(const HardwareAddress& address) const {
  return (slots_[probe(address_value(address) & ~kPortBits)] & kSeveralPorts) != 0;
}

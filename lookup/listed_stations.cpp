/*
 * Each address becomes a nonzero integer key in a power-of-two table; adding and testing share one
 * linear probe, which ends because growth keeps at least half the slots free.
 */
#include "lookup/listed_stations.h"

namespace {

std::uint64_t key_of(const HardwareAddress& address) {
  std::uint64_t key = 0;
  for (const std::uint8_t byte : address) {
    key = key << 8 | byte;
  }
  return key + 1;  // never 0, which marks a free slot
}

// Multiplicative hashing: the product's high bits depend on every bit of the address.
std::size_t slot_of(std::uint64_t key, std::size_t slot_count) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & (slot_count - 1);
}

std::size_t probe(const std::vector<std::uint64_t>& slots, std::uint64_t key) {
  std::size_t at = slot_of(key, slots.size());
  while (slots[at] != 0 && slots[at] != key) {
    at = (at + 1) & (slots.size() - 1);
  }
  return at;
}

}  // namespace

void ListedStations::add(const HardwareAddress& address) {
  // With 512 addresses in 1024 slots, the next add doubles the table first, since 2 * 513 exceeds
  // 1024.
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<std::uint64_t> grown(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    for (const std::uint64_t key : slots_) {
      if (key != 0) {
        // A key's slot depends on the table size, so each is probed anew.
        grown[probe(grown, key)] = key;
      }
    }
    slots_.swap(grown);
  }
  const std::uint64_t key = key_of(address);
  std::uint64_t& slot = slots_[probe(slots_, key)];
  // A repeated address finds its own key and leaves the count alone.
  count_ += slot == 0 ? 1 : 0;
  slot = key;
}

bool ListedStations::contains(const HardwareAddress& address) const {
  // Before the first add there is no slot to probe.
  return !slots_.empty() && slots_[probe(slots_, key_of(address))] != 0;
}

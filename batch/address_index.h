#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A set of IPv4 addresses, kept as the places of the entries that hold them: an open-addressed
// hash table of entry numbers, at most half full, so 4 to 16 bytes a station.
struct AddressIndex {
  std::vector<std::uint32_t> slots;  // an entry's number + 1, or 0 for a free slot
  std::size_t count = 0;
};

// The number of the entry that holds `address` among `addresses` (the entries' addresses in
// order, read through `address_of`), or adds `number` as the one that holds it and returns it.
template <typename AddressOf>
std::uint32_t find_or_add(AddressIndex& index, std::uint32_t address, std::uint32_t number,
                          AddressOf address_of);

// The number of the entry that holds `address`, or -1 when none does.
template <typename AddressOf>
long find_address(const AddressIndex& index, std::uint32_t address, AddressOf address_of);

// Multiplicative hashing spreads the addresses of one subnet, which differ in their low bits:
// the product's high half depends on every bit of the address.
inline std::size_t address_slot(std::uint32_t address, std::size_t slot_count) {
  const std::uint64_t mixed = std::uint64_t{address} * 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(mixed >> 32) & (slot_count - 1);
}

// The slot that holds `address`, or else the free slot where the probe for it ends. The index
// has a free slot, as it is at most half full.
template <typename AddressOf>
std::size_t probe_slot(const AddressIndex& index, std::uint32_t address, AddressOf address_of) {
  std::size_t at = address_slot(address, index.slots.size());
  while (index.slots[at] != 0 && address_of(index.slots[at] - 1) != address) {
    at = (at + 1) & (index.slots.size() - 1);
  }
  return at;
}

template <typename AddressOf>
std::uint32_t find_or_add(AddressIndex& index, std::uint32_t address, std::uint32_t number,
                          AddressOf address_of) {
  if (2 * (index.count + 1) > index.slots.size()) {
    std::vector<std::uint32_t> grown(index.slots.empty() ? 1024 : 2 * index.slots.size(), 0);
    for (const std::uint32_t slot : index.slots) {
      if (slot != 0) {
        std::size_t at = address_slot(address_of(slot - 1), grown.size());
        while (grown[at] != 0) {
          at = (at + 1) & (grown.size() - 1);
        }
        grown[at] = slot;
      }
    }
    index.slots.swap(grown);
  }
  const std::size_t at = probe_slot(index, address, address_of);
  if (index.slots[at] != 0) {
    return index.slots[at] - 1;
  }
  index.slots[at] = number + 1;
  ++index.count;
  return number;
}

template <typename AddressOf>
long find_address(const AddressIndex& index, std::uint32_t address, AddressOf address_of) {
  if (index.slots.empty()) {
    return -1;
  }
  const std::size_t at = probe_slot(index, address, address_of);
  return index.slots[at] != 0 ? static_cast<long>(index.slots[at] - 1) : -1;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A set of IPv4 addresses, kept as the places of the entries that hold them: an open-addressed
// hash table of entry numbers, at most three quarters full, so 5.3 to 10.7 bytes a station,
// and 16 at the most while it grows and holds its old slots and its new ones.
struct AddressIndex {
  std::vector<std::uint32_t> slots;  // an entry's number + 1, or 0 for a free slot
  std::size_t count = 0;
  bool numbered_in_order = true;  // the entries held are those numbered 0 to count - 1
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

// Asks for the memory of the slot where a probe for `address` starts, ahead of the probe.
inline void prefetch_slot(const AddressIndex& index, std::uint32_t address) {
  if (!index.slots.empty()) {
    __builtin_prefetch(&index.slots[address_slot(address, index.slots.size())]);
  }
}

// The slot that holds `address`, or else the free slot where the probe for it ends. The index
// has a free slot, as it is at most three quarters full.
template <typename AddressOf>
std::size_t probe_slot(const AddressIndex& index, std::uint32_t address, AddressOf address_of) {
  std::size_t at = address_slot(address, index.slots.size());
  while (index.slots[at] != 0 && address_of(index.slots[at] - 1) != address) {
    at = (at + 1) & (index.slots.size() - 1);
  }
  return at;
}

// Twice the slots, with the same entries in them. Where they were numbered in order, the
// entries are read in order rather than in the old slots' order: a list of millions of stations
// is then read straight through, not at random.
template <typename AddressOf>
void grow_index(AddressIndex& index, AddressOf address_of) {
  std::vector<std::uint32_t> grown(index.slots.empty() ? 1024 : 2 * index.slots.size(), 0);
  const auto place = [&grown](std::uint32_t address, std::uint32_t slot) {
    std::size_t at = address_slot(address, grown.size());
    while (grown[at] != 0) {
      at = (at + 1) & (grown.size() - 1);
    }
    grown[at] = slot;
  };
  if (index.numbered_in_order) {
    // The slot for an entry a little ahead is fetched while this one is placed.
    constexpr std::uint32_t kAhead = 16;
    for (std::uint32_t number = 0; number < index.count; ++number) {
      if (number + kAhead < index.count) {
        __builtin_prefetch(&grown[address_slot(address_of(number + kAhead), grown.size())]);
      }
      place(address_of(number), number + 1);
    }
  } else {
    for (const std::uint32_t slot : index.slots) {
      if (slot != 0) {
        place(address_of(slot - 1), slot);
      }
    }
  }
  index.slots.swap(grown);
}

template <typename AddressOf>
std::uint32_t find_or_add(AddressIndex& index, std::uint32_t address, std::uint32_t number,
                          AddressOf address_of) {
  if (4 * (index.count + 1) > 3 * index.slots.size()) {
    grow_index(index, address_of);
  }
  const std::size_t at = probe_slot(index, address, address_of);
  if (index.slots[at] != 0) {
    return index.slots[at] - 1;
  }
  index.slots[at] = number + 1;
  index.numbered_in_order = index.numbered_in_order && number == index.count;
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

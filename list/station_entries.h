#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "encoding/hardware_address.h"

// Where a line was given: the input's place among the FILE operands, and the line's number
// (the largest one stands for every line beyond it, past four thousand million).
struct ListPlace {
  std::uint32_t input;
  std::uint32_t line;
};

// 20 bytes a station.
struct StationEntry {
  std::uint32_t ip_address;  // the first number in the high byte
  HardwareAddress hardware_address;
  std::uint8_t port_index;  // zero-based, as the line gave it: the broadcast's address keeps none
  ListPlace place;
};
static_assert(sizeof(StationEntry) == 20);

// The stations in the order they were given, kept in blocks that never move: the list grows a
// block at a time and no entry is copied as it grows, so its memory is 20 bytes a station and
// one block at the most besides, at every size (a vector that doubles holds up to three times
// its entries while it moves them).
class StationEntries {
 public:
  static constexpr std::size_t kBlockEntries = std::size_t{1} << 10;  // 20 KiB

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const StationEntry& operator[](std::size_t number) const {
    return blocks_[number / kBlockEntries][number % kBlockEntries];
  }
  void push_back(const StationEntry& entry) {
    if (size_ % kBlockEntries == 0) {
      // Left unwritten: the system gives a large block's pages only as they are written.
      blocks_.push_back(std::make_unique_for_overwrite<StationEntry[]>(kBlockEntries));
    }
    blocks_.back()[size_ % kBlockEntries] = entry;
    ++size_;
  }

  class const_iterator {
   public:
    const_iterator(const StationEntries& entries, std::size_t number)
        : entries_(&entries), number_(number) {}
    const StationEntry& operator*() const { return (*entries_)[number_]; }
    const_iterator& operator++() {
      ++number_;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return number_ != other.number_; }

   private:
    const StationEntries* entries_;
    std::size_t number_;
  };
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, size_}; }

 private:
  std::vector<std::unique_ptr<StationEntry[]>> blocks_;
  std::size_t size_ = 0;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An open-addressed hash table of nonzero keys, each with a value, kept at most half full: a
// look costs one or two probes, and one for an absent key always meets a free slot (0).
template <typename Key, typename Value>
class HalfFullTable {
 public:
  // Adds `key` with `value`; a key there already keeps the value it came with first.
  void add(Key key, Value value) {
    if (2 * (count_ + 1) > keys_.size()) {
      grow();
    }
    const std::size_t at = slot(key);
    if (keys_[at] == 0) {
      ++count_;
      keys_[at] = key;
      values_[at] = value;
    }
  }

  // The value of `key`, or nullptr where it is not there.
  const Value* find(Key key) const {
    if (keys_.empty()) {
      return nullptr;
    }
    const std::size_t at = slot(key);
    return keys_[at] == 0 ? nullptr : &values_[at];
  }

 private:
  // Multiplicative hashing: the product's high bits depend on every bit of the key.
  std::size_t slot(Key key) const {
    const std::size_t mask = keys_.size() - 1;
    std::size_t at =
        static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (keys_[at] != 0 && keys_[at] != key) {
      at = (at + 1) & mask;
    }
    return at;
  }

  void grow() {
    HalfFullTable grown;
    grown.keys_.assign(keys_.empty() ? 1024 : 2 * keys_.size(), 0);
    grown.values_.assign(grown.keys_.size(), Value{});
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] != 0) {
        const std::size_t at = grown.slot(keys_[i]);
        grown.keys_[at] = keys_[i];
        grown.values_[at] = values_[i];
      }
    }
    keys_.swap(grown.keys_);
    values_.swap(grown.values_);
  }

  std::vector<Key> keys_;
  std::vector<Value> values_;
  std::size_t count_ = 0;  // for the load alone
};

// The set of addresses that the list reader and the planner look entries up in.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "list/address_index.h"

namespace {

// Entries whose addresses come again (a table may name an address twice) are numbered with gaps
// in the index: every growth must keep each first entry, whatever the numbers held. The
// addresses are scattered, so that their slots meet, as evenly spaced ones' do not; a repeat
// names an address given well before it.
TEST(AddressIndex, KeepsTheFirstEntryOfEachAddressThroughEveryGrowth) {
  for (const bool repeats : {false, true}) {
    std::vector<std::uint32_t> addresses;
    std::map<std::uint32_t, std::uint32_t> first_of;
    std::uint32_t scattered = 2463534242u;  // xorshift32: no value twice in its period
    for (std::uint32_t i = 0; i < 20000; ++i) {
      if (repeats && i % 3 == 2) {
        addresses.push_back(addresses[i / 2]);
      } else {
        scattered ^= scattered << 13;
        scattered ^= scattered >> 17;
        scattered ^= scattered << 5;
        addresses.push_back(scattered);
      }
      first_of.emplace(addresses.back(), i);
    }
    // Checked: no look beyond the entries there are, as the growth's look ahead might make.
    const auto address_of = [&addresses](std::uint32_t entry) { return addresses.at(entry); };
    AddressIndex index;
    for (std::uint32_t i = 0; i < addresses.size(); ++i) {
      ASSERT_EQ(find_or_add(index, addresses[i], i, address_of), first_of[addresses[i]]) << i;
    }
    EXPECT_EQ(index.count, first_of.size());
    EXPECT_EQ(index.numbered_in_order, !repeats);
    for (std::uint32_t i = 0; i < addresses.size(); ++i) {
      ASSERT_EQ(find_address(index, addresses[i], address_of), first_of[addresses[i]]) << i;
    }
    EXPECT_EQ(find_address(index, 1, address_of), -1);
    // At most three quarters full, the slots a power of two.
    EXPECT_LE(4 * index.count, 3 * index.slots.size());
    EXPECT_EQ(index.slots.size() & (index.slots.size() - 1), 0u);
  }
  EXPECT_EQ(find_address(AddressIndex{}, 1, [](std::uint32_t) { return 0u; }), -1);
}

}  // namespace

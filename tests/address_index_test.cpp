// The set of addresses that the list reader and the planner look entries up in.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "batch/address_index.h"

namespace {

// Entries whose addresses come again (a table may name an address twice) are numbered with gaps
// in the index: every growth must keep each first entry, whatever the numbers held. The
// addresses are scattered, so that their slots meet, as evenly spaced ones' do not.
TEST(AddressIndex, KeepsTheFirstEntryOfEachAddressThroughEveryGrowth) {
  for (const std::uint32_t every : {1u, 2u, 3u}) {
    std::vector<std::uint32_t> addresses;
    std::uint32_t scattered = 2463534242u;  // xorshift32: no value twice in its period
    for (std::uint32_t i = 0; i < 20000; ++i) {
      if (i % every == 0) {
        scattered ^= scattered << 13;
        scattered ^= scattered >> 17;
        scattered ^= scattered << 5;
      }
      // With `every` above 1, each address is given `every` times in a row.
      addresses.push_back(scattered);
    }
    // Checked: no look beyond the entries there are, as the growth's look ahead might make.
    const auto address_of = [&addresses](std::uint32_t entry) { return addresses.at(entry); };
    AddressIndex index;
    for (std::uint32_t i = 0; i < addresses.size(); ++i) {
      ASSERT_EQ(find_or_add(index, addresses[i], i, address_of), i / every * every) << i;
    }
    EXPECT_EQ(index.count, (addresses.size() + every - 1) / every);
    EXPECT_EQ(index.numbered_in_order, every == 1);
    for (std::uint32_t i = 0; i < addresses.size(); ++i) {
      ASSERT_EQ(find_address(index, addresses[i], address_of), i / every * every) << i;
    }
    EXPECT_EQ(find_address(index, 1, address_of), -1);
    // At most three quarters full, the slots a power of two.
    EXPECT_LE(4 * index.count, 3 * index.slots.size());
    EXPECT_EQ(index.slots.size() & (index.slots.size() - 1), 0u);
  }
  EXPECT_EQ(find_address(AddressIndex{}, 1, [](std::uint32_t) { return 0u; }), -1);
}

}  // namespace

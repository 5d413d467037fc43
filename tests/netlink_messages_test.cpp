// Whether a device can hold the entries, as its link flags and its address's length say: a
// device with addresses of another length (a GRE tunnel's four bytes, IPoIB's twenty) is
// refused as a TUN device is, though no such device can be made where the tests run.

#include <net/if.h>

#include <gtest/gtest.h>

#include <string>

#include "batch/table/netlink_messages.h"

namespace {

TEST(UnusableReason, ASixByteDeviceAloneHoldsTheEntries) {
  const struct {
    unsigned flags;
    std::size_t address_length;
    const char* reason;  // nullptr: usable
  } cases[] = {
      {IFF_UP | IFF_BROADCAST, 6, nullptr},
      {0, 6, nullptr},  // down: the entries may be made before it comes up
      {IFF_UP | IFF_POINTOPOINT | IFF_NOARP, 0, "no six-byte hardware addresses"},  // TUN
      {IFF_UP, 4, "no six-byte hardware addresses"},                                // GRE
      {IFF_UP, 20, "no six-byte hardware addresses"},                               // IPoIB
      {IFF_UP, 5, "no six-byte hardware addresses"},
      {IFF_UP, 7, "no six-byte hardware addresses"},
      {IFF_UP | IFF_NOARP, 6, nullptr},  // ARP off: a fully static link
      {IFF_UP | IFF_LOOPBACK, 6, "a loopback device"},
      {IFF_UP | IFF_LOOPBACK, 0, "a loopback device"},
  };
  for (const auto& c : cases) {
    const char* const reason = unusable_reason(c.flags, c.address_length);
    EXPECT_EQ(std::string(reason == nullptr ? "usable" : reason),
              std::string(c.reason == nullptr ? "usable" : c.reason))
        << "flags " << c.flags << ", " << c.address_length << " bytes";
  }
}

}  // namespace

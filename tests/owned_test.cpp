// What the process holds is freed once: a descriptor is closed as its owner goes or takes
// another, not when it is given away, and standard input's 0 is a descriptor like any.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

#include "cli/owned.h"

namespace {

bool is_open(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

TEST(Descriptor, ClosesWhatItHoldsOnceAndNotWhatItGaveAway) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    Descriptor reader(ends[0]);
    Descriptor writer(ends[1]);
    EXPECT_TRUE(reader);
    Descriptor moved(std::move(writer));
    EXPECT_FALSE(writer);
    EXPECT_EQ(moved.get(), ends[1]);
    reader.reset();
    EXPECT_FALSE(is_open(ends[0]));
    EXPECT_TRUE(is_open(ends[1]));
    const int kept = moved.release();
    EXPECT_FALSE(moved);
    EXPECT_EQ(kept, ends[1]);
  }
  EXPECT_TRUE(is_open(ends[1]));  // given away: the caller's now
  close(ends[1]);
  // Descriptor 0 is held too: an owner of it is no empty one.
  Descriptor standard_input(0);
  EXPECT_TRUE(standard_input);
  standard_input.release();  // the test's own, left open
}

}  // namespace

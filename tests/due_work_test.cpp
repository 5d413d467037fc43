// When a watch's own work is due: a round after a burst settles, the lists after their files
// changed. The earlier time wins, nothing is due before its time, and poll is told the wait
// until the first.

#include <gtest/gtest.h>

#include "batch/table/due_work.h"

namespace {

TEST(DueWork, IsTakenAtItsTimeAndNotBefore) {
  DueWork due;
  EXPECT_EQ(due.timeout(1000), -1);  // nothing due: poll waits for events alone
  EXPECT_FALSE(due.take_if_due(Work::kRound, 1000));
  due.schedule(Work::kRound, 1005);
  EXPECT_EQ(due.timeout(1000), 5);
  EXPECT_FALSE(due.take_if_due(Work::kRound, 1004));
  EXPECT_EQ(due.timeout(1004), 1);
  EXPECT_TRUE(due.take_if_due(Work::kRound, 1005));   // at its very time
  EXPECT_FALSE(due.take_if_due(Work::kRound, 1006));  // taken once
  EXPECT_EQ(due.timeout(1006), -1);
  due.schedule(Work::kRound, 1010);
  EXPECT_EQ(due.timeout(1020), 0);  // late: at once
  EXPECT_TRUE(due.take_if_due(Work::kRound, 1020));
}

TEST(DueWork, TheEarlierTimeWinsAndTheFirstWorkSetsTheWait) {
  const struct {
    const char* name;
    std::int64_t round;
    std::int64_t reload;
    int timeout;
  } cases[] = {
      {"the round first", 1005, 1050, 5},
      {"the reload first", 1050, 1000, 0},
      {"together", 1020, 1020, 20},
  };
  for (const auto& c : cases) {
    DueWork due;
    due.schedule(Work::kRound, c.round);
    due.schedule(Work::kRound, c.round + 40);  // later: the first time stays
    due.schedule(Work::kReload, c.reload + 5);
    due.schedule(Work::kReload, c.reload);  // earlier: it wins
    EXPECT_EQ(due.timeout(1000), c.timeout) << c.name;
    EXPECT_EQ(due.take_if_due(Work::kRound, c.round), true) << c.name;
    EXPECT_EQ(due.take_if_due(Work::kReload, c.reload - 1), false) << c.name;
    EXPECT_EQ(due.take_if_due(Work::kReload, c.reload), true) << c.name;
  }
  DueWork cancelled;
  cancelled.schedule(Work::kRound, 1000);
  cancelled.cancel(Work::kRound);
  EXPECT_EQ(cancelled.timeout(1000), -1);
  EXPECT_FALSE(cancelled.take_if_due(Work::kRound, 2000));
}

TEST(DueWork, TheClockCountsMilliseconds) {
  EXPECT_EQ(milliseconds_of({0, 0}), 0);
  EXPECT_EQ(milliseconds_of({1, 5000000}), 1005);
  EXPECT_EQ(milliseconds_of({7, 999999999}), 7999);
}

}  // namespace

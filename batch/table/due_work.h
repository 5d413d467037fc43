#pragma once

#include <ctime>

#include <array>
#include <cstdint>

// What a watch has to do at a time of its own, beside what events bring: a round after a burst
// of events has settled, and the lists read again after their files changed. Each is due at a
// time in milliseconds of the monotonic clock; poll waits until the first of them.
enum class Work : unsigned {
  kRound,
  kReload,
  // Not a work, kept last: how many there are.
  kKinds,
};

class DueWork {
 public:
  // Due at `at`, or where it was due earlier already, then.
  void schedule(Work work, std::int64_t at) {
    Due& due = due_[index(work)];
    if (!due.set || at < due.at) {
      due = {true, at};
    }
  }
  // Whether `work` is due by `now`: then it is taken, and no longer due.
  bool take_if_due(Work work, std::int64_t now) {
    Due& due = due_[index(work)];
    if (!due.set || now < due.at) {
      return false;
    }
    due.set = false;
    return true;
  }
  void cancel(Work work) { due_[index(work)].set = false; }
  // poll's timeout at `now`: -1 with nothing due, else the milliseconds until the first work is
  // due, 0 where one is due already. Works are due milliseconds ahead, never more than an int.
  int timeout(std::int64_t now) const {
    int timeout = -1;
    for (const Due& due : due_) {
      if (due.set) {
        const int wait = due.at > now ? static_cast<int>(due.at - now) : 0;
        timeout = timeout < 0 || wait < timeout ? wait : timeout;
      }
    }
    return timeout;
  }

 private:
  struct Due {
    bool set = false;
    std::int64_t at = 0;
  };
  static constexpr unsigned index(Work work) { return static_cast<unsigned>(work); }
  std::array<Due, static_cast<unsigned>(Work::kKinds)> due_{};
};

// A time of the monotonic clock in whole milliseconds.
constexpr std::int64_t milliseconds_of(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1000 + time.tv_nsec / 1000000;
}
static_assert(milliseconds_of({2, 999999999}) == 2999);

inline std::int64_t now_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return milliseconds_of(now);
}

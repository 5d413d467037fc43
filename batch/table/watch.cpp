#include "batch/table/watch.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "batch/table/device_lock.h"
#include "batch/table/list_follower.h"
#include "batch/table/neighbour_table.h"
#include "batch/table/service_notify.h"
#include "batch/table/stop_request.h"
#include "cli/output.h"
#include "cli/streams.h"
#include "cli/unblocked_stream.h"
#include "text/counted.h"
#include "text/quoted_text.h"

namespace {

// Events come in bursts (a link going down takes every entry with it, and a round's own
// changes come back as events): a round waits this long after the first of them.
constexpr int kSettleMilliseconds = 5;

// A list file counts as changed only once it is whole (closed by its writer, or renamed into
// place): it is read again at once, the changes that came in one read of the events (a file and
// then its symlink, the lists of a net one after another) together. A file gone is read again
// this much later, as a tool that saves by deleting the file and renaming the new one brings it
// back at once.
constexpr int kListGoneMilliseconds = 50;

std::int64_t now_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

sigset_t watched_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

class Watch {
 public:
  Watch(const char* program, const ApplySettings& settings, StationList list,
        const ListLoader& load, const std::vector<std::string>& files)
      : round_(program, settings, std::move(list)), load_(load), files_(files) {}

  // Returns the exit status.
  int run();

 private:
  // What wakes the watch: a descriptor, and what is done when it is readable. Each returns
  // false when the watch cannot go on.
  struct Source {
    int descriptor;
    bool (Watch::*take)();
  };

  bool take_signals();
  bool take_list_changes();
  bool take_events();
  void take(TableEvent event);
  bool run_round(bool first);
  void reload();
  void schedule_round(int settle = kSettleMilliseconds);
  void say_waiting(const std::string& line);
  const DeviceReport& report() const { return round_.report(); }

  ApplyRound round_;
  const ListLoader& load_;
  const std::vector<std::string>& files_;

  // Neither stream may make the watch wait.
  UnblockedStream report_{STDOUT_FILENO, "report line lost", "report lines lost"};
  UnblockedStream errors_{STDERR_FILENO, "message line lost", "message lines lost"};
  Descriptor signals_;
  DeviceLock lock_;
  OpenedEvents events_;
  ListFollower follower_;

  std::string waiting_said_;  // what the device was last said to be waited for as; "" when there
  bool round_due_ = false;
  std::int64_t round_at_ = 0;  // when the due round runs
  bool reload_due_ = false;    // a list file changed
  std::int64_t reload_at_ = 0;
  int device_index_ = 0;  // as the events last gave it
  bool going_ = true;
  int status_ = 0;
};

// A line of the report, sent on its way at once (a watch's lines are for the journal).
void say_line(const DeviceReport& report, const std::string& line) {
  report.text(line);
  flush_output();
}

void Watch::schedule_round(int settle) {
  const std::int64_t at = now_milliseconds() + settle;
  if (!round_due_ || at < round_at_) {
    round_due_ = true;
    round_at_ = at;
  }
}

// "waiting for radio0", once for as long as the device stays as it is.
void Watch::say_waiting(const std::string& line) {
  if (waiting_said_ != line) {
    say_line(report(), line);
    waiting_said_ = line;
  }
}

// Returns false when the watch cannot go on.
bool Watch::run_round(bool first) {
  round_due_ = false;
  const RoundEnd end = round_.run(!first);
  if (round_.device_index() != 0) {
    device_index_ = round_.device_index();
  }
  const std::string& device = report().device();
  switch (end) {
    case RoundEnd::kNoDevice:
      if (waiting_said_.empty()) {
        say_waiting("waiting for " + device + "\n");
      }
      return true;
    case RoundEnd::kUnusable:
      say_waiting(device + " cannot hold these entries (" + round_.unusable() + "); waiting\n");
      return true;
    case RoundEnd::kNotPermitted:
    case RoundEnd::kUnread:
      return false;
    case RoundEnd::kStopped:  // the signal that stopped it ends the watch next
    case RoundEnd::kDone:
    case RoundEnd::kFailures:
      break;
  }
  waiting_said_.clear();
  // The events were off while the round changed the table: it is read again for what others
  // changed meanwhile, and for what failed. A round in which nothing was made and every
  // failure was one of the round before waits for an event instead, never in a loop.
  if (round_.worth_another_look()) {
    schedule_round();
  }
  return true;
}

// SIGHUP: the lists again, all or nothing.
void Watch::reload() {
  notify_service("RELOADING=1");
  follower_.note_read();
  StationList list;
  if (load_(list) && round_.may_take(list)) {
    say_line(report(),
             "read the lists again: " + counted(list.entries.size(), "station", "stations") + "\n");
    round_.take_list(std::move(list));
    schedule_round();
  } else {
    report().message("the lists in force stay");
  }
  notify_service("READY=1");
}

// A list file changed: read again, at once where it is whole.
bool Watch::take_list_changes() {
  const ListChange change = follower_.take_events();
  if (change != ListChange::kNone) {
    const std::int64_t at =
        now_milliseconds() + (change == ListChange::kGone ? kListGoneMilliseconds : 0);
    reload_at_ = reload_due_ ? std::min(reload_at_, at) : at;
    reload_due_ = true;
  }
  return true;
}

bool Watch::take_signals() {
  signalfd_siginfo received{};
  while (read(signals_.get(), &received, sizeof received) == sizeof received) {
    if (received.ssi_signo == SIGHUP) {
      reload();
    } else {
      going_ = false;
    }
  }
  return true;
}

// What each event makes of the watch.
void Watch::take(TableEvent event) {
  switch (event) {
    case TableEvent::kDeviceGone:
      if (waiting_said_.empty()) {
        say_waiting(report().device() + " went away; waiting for it\n");
      }
      break;
    case TableEvent::kDeviceChanged:
      // A device that appeared, came up or took another address has lost its entries, or its
      // station's address, at once: nothing to wait for, while frames are being lost.
      schedule_round(0);
      break;
    case TableEvent::kAddressesChanged:
      // An IPv4 address may make another line the device's own, and the last one's going
      // flushes the table (ifconfig's way of setting a netmask does both): no burst to wait for.
      schedule_round(0);
      break;
    case TableEvent::kEntriesChanged:
    case TableEvent::kOverflow:
      schedule_round();
      break;
    case TableEvent::kKinds:
      break;  // no event
  }
}

bool Watch::take_events() {
  EventsSeen seen;
  if (const TableError error =
          read_table_events(events_.get(), report().device_name(), device_index_, seen)) {
    report().message("cannot read the neighbour tables' events: " + error.text);
    return false;
  }
  for (unsigned kind = 0; kind < kTableEventKinds; ++kind) {
    if (seen.has(static_cast<TableEvent>(kind))) {
      take(static_cast<TableEvent>(kind));
    }
  }
  return true;
}

int Watch::run() {
  if (!round_.may_take(round_.list())) {
    return 1;
  }
  survive_broken_pipe();
  report_.take_standard_output();
  errors_.take_standard_error();
  const sigset_t signals = watched_signals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signals_.reset(signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
  if (signals_.get() < 0) {
    report().message("cannot watch for signals: no signalfd");
    return 1;
  }
  if (!lock_device_table(report(), lock_)) {
    return 1;
  }
  // Listening first, so that nothing that happens during the first round is missed.
  if (const TableError error = open_table_events(events_)) {
    report().message("cannot watch the neighbour tables: " + error.text);
    return 1;
  }
  round_.hear_with(events_.get());

  going_ = run_round(true);
  notify_service("READY=1");
  status_ = going_ ? 0 : 1;
  if (!files_.empty() && !follower_.follow(files_)) {
    report().message(std::string("cannot follow the lists' files: ") + std::strerror(errno) +
                     "; SIGHUP reads them again");
  }
  const std::array<Source, 3> sources = {
      Source{table_events_descriptor(events_.get()), &Watch::take_events},
      Source{signals_.get(), &Watch::take_signals},
      Source{follower_.descriptor(), &Watch::take_list_changes}};
  const std::array<UnblockedStream*, 2> streams = {&report_, &errors_};
  while (going_) {
    std::array<pollfd, sources.size() + streams.size()> waits{};
    for (std::size_t i = 0; i < sources.size(); ++i) {
      waits[i] = {sources[i].descriptor, POLLIN, 0};
    }
    // A stream whose reader has not taken all yet is written as it becomes writable.
    for (std::size_t i = 0; i < streams.size(); ++i) {
      waits[sources.size() + i] = {streams[i]->pending() ? streams[i]->descriptor() : -1, POLLOUT,
                                   0};
    }
    int timeout = -1;
    if (round_due_ || reload_due_) {
      const std::int64_t at = !reload_due_  ? round_at_
                              : !round_due_ ? reload_at_
                                            : std::min(round_at_, reload_at_);
      const std::int64_t left = at - now_milliseconds();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    if (poll(waits.data(), waits.size(), timeout) < 0) {
      if (errno == EINTR) {
        continue;  // the signals come through their descriptor
      }
      report().message(std::string("cannot wait for events: ") + std::strerror(errno));
      status_ = 1;
      break;
    }
    for (std::size_t i = 0; i < sources.size() && going_; ++i) {
      if ((waits[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0 && !(this->*sources[i].take)()) {
        status_ = 1;
        going_ = false;
      }
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
      if (waits[sources.size() + i].revents != 0) {
        streams[i]->flush();
      }
    }
    if (going_ && reload_due_ && now_milliseconds() >= reload_at_) {
      reload_due_ = false;
      // What a SIGHUP read meanwhile, or a fault said already, is not read again.
      if (follower_.changed_since_read()) {
        reload();
      }
    }
    if (going_ && round_due_ && now_milliseconds() >= round_at_ && !run_round(false)) {
      status_ = 1;
      break;
    }
  }
  notify_service("STOPPING=1");
  report_.finish();
  const int output = finish_output(report().program());
  int status = status_ != 0 ? status_ : output;
  if (report_.lines_lost() > 0 && output == 0) {
    report().message(counted(report_.lines_lost(), "report line lost", "report lines lost"));
    status = 1;
  }
  errors_.finish();
  return errors_.lines_lost() > 0 ? 1 : status;
}

}  // namespace

bool stop_requested() {
  sigset_t waiting;
  return sigpending(&waiting) == 0 &&
         (sigismember(&waiting, SIGTERM) == 1 || sigismember(&waiting, SIGINT) == 1);
}

int watch_table(const char* program, const ApplySettings& settings, StationList list,
                const ListLoader& load, const std::vector<std::string>& files) {
  Watch watch(program, settings, std::move(list), load, files);
  return watch.run();
}

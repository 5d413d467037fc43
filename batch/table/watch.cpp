#include "batch/table/watch.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "batch/table/device_lock.h"
#include "batch/table/due_work.h"
#include "batch/table/list_follower.h"
#include "batch/table/neighbour_table.h"
#include "batch/table/service_notify.h"
#include "batch/table/stop_request.h"
#include "cli/output.h"
#include "cli/streams.h"
#include "cli/unblocked_stream.h"
#include "text/counted.h"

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
  using Sources = std::array<Source, 3>;

  bool start();
  bool wait_and_take(const Sources& sources);
  int finish();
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
  DueWork due_;
  int device_index_ = 0;  // as the events last gave it
  bool going_ = true;
  int status_ = 0;
};

// A line of the report, sent on its way at once (a watch's lines are for the journal).
void say_line(const DeviceReport& report, const std::string& line) {
  report.text(line);
  flush_output();
}

void Watch::schedule_round(int settle) { due_.schedule(Work::kRound, now_milliseconds() + settle); }

// "waiting for radio0", once for as long as the device stays as it is.
void Watch::say_waiting(const std::string& line) {
  if (waiting_said_ != line) {
    say_line(report(), line);
    waiting_said_ = line;
  }
}

// Returns false when the watch cannot go on.
bool Watch::run_round(bool first) {
  due_.cancel(Work::kRound);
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
    due_.schedule(Work::kReload,
                  now_milliseconds() + (change == ListChange::kGone ? kListGoneMilliseconds : 0));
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

// The lock, the signals and the events, taken before the first round; false, said, when one
// cannot be had.
bool Watch::start() {
  if (!round_.may_take(round_.list())) {
    return false;
  }
  survive_broken_pipe();
  report_.take_standard_output();
  errors_.take_standard_error();
  const sigset_t signals = watched_signals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signals_.reset(signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!signals_) {
    report().message("cannot watch for signals: no signalfd");
    return false;
  }
  if (!lock_device_table(report(), lock_)) {
    return false;
  }
  // Listening first, so that nothing that happens during the first round is missed.
  if (const TableError error = open_table_events(events_)) {
    report().message("cannot watch the neighbour tables: " + error.text);
    return false;
  }
  round_.hear_with(events_.get());
  return true;
}

// Waits for the next event, signal, list change, writable stream or due work, and takes what
// came; false when the watch cannot go on.
bool Watch::wait_and_take(const Sources& sources) {
  const std::array<UnblockedStream*, 2> streams = {&report_, &errors_};
  std::array<pollfd, std::tuple_size_v<Sources> + streams.size()> waits{};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    waits[i] = {.fd = sources[i].descriptor, .events = POLLIN, .revents = {}};
  }
  // A stream whose reader has not taken all yet is written as it becomes writable.
  for (std::size_t i = 0; i < streams.size(); ++i) {
    waits[sources.size() + i] = {.fd = streams[i]->pending() ? streams[i]->descriptor() : -1,
                                 .events = POLLOUT,
                                 .revents = {}};
  }
  if (poll(waits.data(), waits.size(), due_.timeout(now_milliseconds())) < 0) {
    if (errno == EINTR) {
      return true;  // the signals come through their descriptor
    }
    report().message(std::string("cannot wait for events: ") + std::strerror(errno));
    return false;
  }
  for (std::size_t i = 0; i < sources.size() && going_; ++i) {
    if ((waits[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0 && !(this->*sources[i].take)()) {
      return false;
    }
  }
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (waits[sources.size() + i].revents != 0) {
      streams[i]->flush();
    }
  }
  // What a SIGHUP read meanwhile, or a fault said already, is not read again.
  if (going_ && due_.take_if_due(Work::kReload, now_milliseconds()) &&
      follower_.changed_since_read()) {
    reload();
  }
  return !(going_ && due_.take_if_due(Work::kRound, now_milliseconds()) && !run_round(false));
}

// The last of the report, and the exit status.
int Watch::finish() {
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

int Watch::run() {
  if (!start()) {
    return 1;
  }
  going_ = run_round(true);
  notify_service("READY=1");
  status_ = going_ ? 0 : 1;
  if (!files_.empty() && !follower_.follow(files_)) {
    report().message(std::string("cannot follow the lists' files: ") + std::strerror(errno) +
                     "; SIGHUP reads them again");
  }
  const Sources sources = {Source{table_events_descriptor(events_.get()), &Watch::take_events},
                           Source{signals_.get(), &Watch::take_signals},
                           Source{follower_.descriptor(), &Watch::take_list_changes}};
  while (going_) {
    if (!wait_and_take(sources)) {
      status_ = 1;
      going_ = false;
    }
  }
  return finish();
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

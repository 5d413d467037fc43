#include "batch/watch.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "batch/device_lock.h"
#include "batch/neighbour_table.h"
#include "batch/service_notify.h"
#include "cli/output.h"
#include "cli/streams.h"
#include "text/quoted_text.h"

namespace {

// Events come in bursts (a link going down takes every entry with it, and a round's own
// changes come back as events): a round waits this long after the first of them.
constexpr int kSettleMilliseconds = 5;

std::int64_t now_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The state of the watch between events.
struct Watch {
  const char* program;
  const ApplySettings& settings;
  StationList list;
  bool waiting_said = false;  // "waiting for DEVICE" said since the device was last there
  bool round_due = false;
  std::int64_t round_at = 0;  // when the due round runs
  int device_index = 0;       // as the events last gave it
  TableEvents* events = nullptr;
  std::string own_fault_said{};  // what is wrong with the device's own station, said once
};

void say_line(const std::string& line) {
  write_output(line.data(), line.size());
  flush_output();
}

void schedule_round(Watch& watch, int settle = kSettleMilliseconds) {
  const std::int64_t at = now_milliseconds() + settle;
  if (!watch.round_due || at < watch.round_at) {
    watch.round_due = true;
    watch.round_at = at;
  }
}

// Returns false when the watch cannot go on.
bool run_round(Watch& watch, bool first) {
  watch.round_due = false;
  RoundHooks hooks;
  hooks.own_fault_said = &watch.own_fault_said;
  hooks.context = watch.events;
  hooks.changing = [](void* events, bool begin) {
    hear_neighbour_events(static_cast<TableEvents*>(events), !begin);
  };
  const RoundEnd end =
      apply_round(watch.program, watch.settings, watch.list, !first, watch.device_index, hooks);
  // Once more for what others changed while the events were off; not after changes that
  // failed, which would only fail again, round after round.
  if (hooks.changed && end == RoundEnd::kDone) {
    schedule_round(watch);
  }
  if (end == RoundEnd::kNoDevice) {
    if (!watch.waiting_said) {
      say_line("waiting for " + quoted_file_name(watch.settings.device) + "\n");
      watch.waiting_said = true;
    }
    return true;
  }
  watch.waiting_said = false;
  return end != RoundEnd::kNotPermitted && end != RoundEnd::kUnread;
}

// SIGHUP: the lists again, all or nothing.
void reload(Watch& watch, ListLoader load, void* context) {
  notify_service("RELOADING=1");
  StationList list;
  if (load(context, list) && prune_may_take(watch.program, watch.settings, list)) {
    watch.list = std::move(list);
    const std::size_t stations = watch.list.entries.size();
    say_line("read the lists again: " + std::to_string(stations) +
             (stations == 1 ? " station\n" : " stations\n"));
    schedule_round(watch);
  } else {
    std::fprintf(stderr, "%s: the lists in force stay\n", watch.program);
  }
  notify_service("READY=1");
}

}  // namespace

int watch_table(const char* program, const ApplySettings& settings, StationList list,
                ListLoader load, void* context) {
  if (!prune_may_take(program, settings, list)) {
    return 1;
  }
  survive_broken_pipe();
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signal_descriptor = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);

  DeviceLock lock;
  if (!lock_device_table(program, settings.device, lock)) {
    return 1;
  }
  std::string error;
  // Listening first, so that nothing that happens during the first round is missed.
  TableEvents* const events = open_table_events(error);
  if (events == nullptr || signal_descriptor < 0) {
    std::fprintf(stderr, "%s: cannot watch the neighbour tables: %s\n", program,
                 events == nullptr ? error.c_str() : "no signalfd");
    release_device_lock(lock);
    return 1;
  }

  Watch watch{program, settings, std::move(list)};
  watch.events = events;
  bool going = run_round(watch, true);
  notify_service("READY=1");
  int status = going ? 0 : 1;
  while (going) {
    pollfd waits[3] = {{table_events_descriptor(events), POLLIN, 0},
                       {signal_descriptor, POLLIN, 0},
                       {lock.descriptor, POLLIN, 0}};
    int timeout = -1;
    if (watch.round_due) {
      const std::int64_t left = watch.round_at - now_milliseconds();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    if (poll(waits, 3, timeout) < 0) {
      continue;  // EINTR: the signals come through their descriptor
    }
    if ((waits[1].revents & POLLIN) != 0) {
      signalfd_siginfo received{};
      while (read(signal_descriptor, &received, sizeof received) == sizeof received) {
        if (received.ssi_signo == SIGHUP) {
          reload(watch, load, context);
        } else {
          going = false;
        }
      }
    }
    if ((waits[2].revents & POLLIN) != 0) {
      answer_lock_questions(lock);
    }
    if ((waits[0].revents & POLLIN) != 0) {
      EventsSeen seen;
      if (!read_table_events(events, settings.device, watch.device_index, seen, error)) {
        std::fprintf(stderr, "%s: cannot read the neighbour tables' events: %s\n", program,
                     error.c_str());
        status = 1;
        break;
      }
      watch.device_index = seen.device_index;
      if (seen.device_gone && !watch.waiting_said) {
        say_line(quoted_file_name(settings.device) + " went away; waiting for it\n");
        watch.waiting_said = true;
      }
      if (seen.device_ready && watch.waiting_said) {
        // A device that was missing is new and empty: nothing to wait for, every entry is due.
        schedule_round(watch, 0);
      } else if (seen.device_ready || seen.entries_changed || seen.addresses_changed ||
                 seen.overflow) {
        schedule_round(watch);
      }
    }
    if (going && watch.round_due && now_milliseconds() >= watch.round_at) {
      if (!run_round(watch, false)) {
        status = 1;
        break;
      }
    }
  }
  notify_service("STOPPING=1");
  close_table_events(events);
  close(signal_descriptor);
  release_device_lock(lock);
  const int output = finish_output(program);
  return status != 0 ? status : output;
}

#include <sys/time.h>
#include <systemd/sd-daemon.h>

#include <csignal>
#include <cstdlib>

#include "batch/table/service_notify.h"

namespace {

// sd_notify sends on a socket that waits while the manager's queue is full: a peer that stops
// reading may hold a send this long at most, after which the state is given up.
constexpr suseconds_t kNotifyMicroseconds = 200000;

void interrupt(int) {}

}  // namespace

void notify_service(const char* state) {
  if (std::getenv("NOTIFY_SOCKET") == nullptr) {
    return;  // no manager listens
  }
  struct sigaction waker {};
  waker.sa_handler = interrupt;  // no SA_RESTART: the send ends with EINTR
  sigemptyset(&waker.sa_mask);
  struct sigaction before {};
  sigaction(SIGALRM, &waker, &before);
  itimerval limit{};
  limit.it_value.tv_usec = kNotifyMicroseconds;
  setitimer(ITIMER_REAL, &limit, nullptr);
  sd_notify(0, state);
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
}

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "batch/device_lock.h"

namespace {

constexpr int kQuestionsWaiting = 16;

// The abstract name: a NUL, then the text, with no terminator counted.
socklen_t lock_address(const char* device, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  static constexpr char kPrefix[] = "callsign-arp/";
  const std::size_t prefix = sizeof kPrefix - 1;
  const std::size_t name = std::strlen(device);  // 15 bytes at most, as Linux names devices
  std::memcpy(address.sun_path + 1, kPrefix, prefix);
  std::memcpy(address.sun_path + 1 + prefix, device, name);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + prefix + name);
}

// The process that listens on the lock's name.
long holder_of(const sockaddr_un& address, socklen_t length) {
  // Not waiting: a holder too busy to take the question leaves its ID untold.
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) {
    return 0;
  }
  long holder = 0;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) {
    holder = credentials.pid;
  }
  close(probe);
  return holder;
}

}  // namespace

bool take_device_lock(const char* device, DeviceLock& lock, long& holder, std::string& error) {
  holder = 0;
  sockaddr_un address;
  const socklen_t length = lock_address(device, address);
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int reason = errno;
    close(descriptor);
    if (reason == EADDRINUSE) {
      holder = holder_of(address, length);
      return false;
    }
    error = std::strerror(reason);
    return false;
  }
  // Listening lets another ask who holds it (SO_PEERCRED); a holder that lives long takes
  // and closes those questions (answer_lock_questions).
  listen(descriptor, kQuestionsWaiting);
  lock.descriptor = descriptor;
  return true;
}

void release_device_lock(DeviceLock& lock) {
  if (lock.descriptor >= 0) {
    close(lock.descriptor);
    lock.descriptor = -1;
  }
}

void answer_lock_questions(const DeviceLock& lock) {
  for (int question; (question = accept4(lock.descriptor, nullptr, nullptr,
                                         SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
    close(question);
  }
}

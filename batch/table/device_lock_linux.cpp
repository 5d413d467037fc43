#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "batch/table/device_lock.h"

namespace {

constexpr char kPrefix[] = "callsign-arp/";

// The abstract name: a NUL, then the text, with no terminator counted.
socklen_t lock_address(const char* device, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::size_t prefix = sizeof kPrefix - 1;
  const std::size_t name = std::strlen(device);  // 15 bytes at most, as Linux names devices
  std::memcpy(address.sun_path + 1, kPrefix, prefix);
  std::memcpy(address.sun_path + 1 + prefix, device, name);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + prefix + name);
}

// The file's text, up to `most` bytes; empty when it cannot be read.
std::string file_text(const char* path, std::size_t most) {
  std::string text;
  if (const OwnedFile file{std::fopen(path, "re")}) {
    char piece[4096];
    for (std::size_t count;
         text.size() < most && (count = std::fread(piece, 1, sizeof piece, file.get())) > 0;) {
      text.append(piece, count);
    }
  }
  return text;
}

// The inode of the socket bound to `name` in this namespace's unix sockets, or 0: /proc/self/net,
// which a service's ProcSubset=pid leaves, where /proc/net goes. Its lines:
// "Num RefCount Protocol Flags Type St Inode Path", the abstract names with '@' for their NUL.
unsigned long socket_inode(const std::string& name) {
  const OwnedFile table{std::fopen("/proc/self/net/unix", "re")};
  if (!table) {
    return 0;
  }
  unsigned long found = 0;
  char line[512];
  while (found == 0 && std::fgets(line, sizeof line, table.get()) != nullptr) {
    unsigned long inode = 0;
    int path_at = 0;
    if (std::sscanf(line, "%*s %*x %*x %*x %*x %*x %lu %n", &inode, &path_at) < 1 || path_at == 0) {
      continue;
    }
    std::string_view path(line + path_at);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) {
      path.remove_suffix(1);
    }
    if (path == name) {
      found = inode;
    }
  }
  return found;
}

// The process with a descriptor on the socket `inode`, or 0 where /proc shows none.
long socket_holder(unsigned long inode) {
  const Owned<DIR, closedir> processes{opendir("/proc")};
  if (!processes) {
    return 0;
  }
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  long holder = 0;
  for (dirent* process; holder == 0 && (process = readdir(processes.get())) != nullptr;) {
    char* end = nullptr;
    const long id = std::strtol(process->d_name, &end, 10);
    if (id <= 0 || *end != '\0') {
      continue;
    }
    const std::string folder = std::string("/proc/") + process->d_name + "/fd";
    const Owned<DIR, closedir> descriptors{opendir(folder.c_str())};
    if (!descriptors) {
      continue;  // gone, or another user's
    }
    for (dirent* descriptor; holder == 0 && (descriptor = readdir(descriptors.get())) != nullptr;) {
      const std::string link = folder + "/" + descriptor->d_name;
      char target[64];
      const ssize_t length = readlink(link.c_str(), target, sizeof target);
      if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == wanted) {
        holder = id;
      }
    }
  }
  return holder;
}

LockHolder holder_of(const char* device) {
  LockHolder holder;
  const unsigned long inode = socket_inode(device_lock_name(device));
  holder.process = inode == 0 ? 0 : socket_holder(inode);
  if (holder.process > 0) {
    const std::string path = "/proc/" + std::to_string(holder.process) + "/comm";
    holder.command = file_text(path.c_str(), 64);
    while (!holder.command.empty() && holder.command.back() == '\n') {
      holder.command.pop_back();
    }
  }
  return holder;
}

}  // namespace

std::string device_lock_name(const char* device) { return std::string("@") + kPrefix + device; }

bool take_device_lock(const char* device, DeviceLock& lock, LockHolder& holder,
                      std::string& error) {
  holder = {};
  sockaddr_un address;
  const socklen_t length = lock_address(device, address);
  // Bound, never listening: nothing can connect to it, and it has nothing to answer.
  Descriptor bound(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!bound) {
    error = std::strerror(errno);
    return false;
  }
  if (bind(bound.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int reason = errno;
    if (reason == EADDRINUSE) {
      holder = holder_of(device);
      return false;
    }
    error = std::strerror(reason);
    return false;
  }
  lock.socket = std::move(bound);
  return true;
}

void release_device_lock(DeviceLock& lock) { lock.socket.reset(); }

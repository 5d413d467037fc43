#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>

// What a process holds (a library's object, a socket, a descriptor) is owned by one object that
// frees it once, on every path.

// Frees through the library's own function: `Owned<nl_sock, nl_socket_free>`.
template <auto free_function>
struct FreedBy {
  template <typename Resource>
  void operator()(Resource* resource) const {
    free_function(resource);
  }
};

template <typename Resource, auto free_function>
using Owned = std::unique_ptr<Resource, FreedBy<free_function>>;

// A stdio stream, closed once (the standard library's own functions are not to be named as
// values).
inline void close_file(std::FILE* file) { std::fclose(file); }
using OwnedFile = Owned<std::FILE, close_file>;

// A descriptor, closed once: -1 holds none.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Descriptor() { reset(); }

  int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  // Closes the one held, and holds `descriptor` instead.
  void reset(int descriptor = -1) {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
    descriptor_ = descriptor;
  }
  // Gives the descriptor up unclosed.
  int release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }

 private:
  int descriptor_;
};

#pragma once

#include <linux/netlink.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The fuzz input as the kernel's messages: copied to aligned memory, then walked as netlink
// walks a received buffer, each message whole within the bytes.
class FuzzMessages {
 public:
  FuzzMessages(const std::uint8_t* data, std::size_t size) : words_((size + 3) / 4), size_(size) {
    if (size > 0) {
      std::memcpy(words_.data(), data, size);
    }
  }
  template <typename Take>
  void each(Take take) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words_.data());
    for (std::size_t at = 0; size_ - at >= sizeof(nlmsghdr);) {
      const auto* message = reinterpret_cast<const nlmsghdr*>(bytes + at);
      if (message->nlmsg_len < sizeof(nlmsghdr) || message->nlmsg_len > size_ - at) {
        return;  // as NLMSG_OK ends a buffer
      }
      take(message);
      at += std::min<std::size_t>(NLMSG_ALIGN(message->nlmsg_len), size_ - at);
    }
  }

 private:
  std::vector<std::uint32_t> words_;
  std::size_t size_;
};

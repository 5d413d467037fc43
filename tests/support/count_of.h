#pragma once

#include <cstddef>
#include <string_view>

// How often `word` stands in `text`, overlapping places counted too.
inline std::size_t count_of(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

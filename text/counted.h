#pragma once

#include <cstddef>
#include <string>

// A count with its noun, agreeing with its number: "1 change", "2 changes", "0 changes". Every
// message that counts words its count here.
inline std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// What the fuzz targets share.

// A broken property is a finding: abort, so that libFuzzer keeps the input.
inline void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Runs `body(in, out)` with `in` reading the fuzz input and `out` collecting what is written;
// returns that. The input must not be empty (fmemopen needs a buffer).
template <typename Body>
std::string run_on_streams(const std::uint8_t* data, std::size_t size, Body body) {
  std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  char* out_text = nullptr;
  std::size_t out_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  require(in != nullptr && out != nullptr);
  body(in, out);
  std::fclose(out);
  std::fclose(in);
  std::string written(out_text, out_size);
  std::free(out_text);
  return written;
}

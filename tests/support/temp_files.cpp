/*
 * Creates a uniquely named folder under the system's temporary directory and writes test files
 * into it.
 */
#include "tests/support/temp_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempFiles::TempFiles() {
  std::string pattern = (std::filesystem::temp_directory_path() / "callsign-arp-test.XXXXXX");
  // Replaces the X's in place, so pattern then names the real folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  folder_ = pattern;
}

TempFiles::~TempFiles() {
  std::error_code ignored;
  // With an error_code, a failed removal is not thrown from the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

std::string TempFiles::write(const std::string& name, const std::string& content) {
  const std::string path = folder_ + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

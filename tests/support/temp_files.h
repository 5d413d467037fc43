#pragma once

#include <string>

// A folder of its own for a test's input files, removed with everything in it at the end.
class TempFiles {
 public:
  TempFiles();
  ~TempFiles();
  TempFiles(const TempFiles&) = delete;
  TempFiles& operator=(const TempFiles&) = delete;

  // Writes `content` to a file of that name in the folder; returns its path.
  std::string write(const std::string& name, const std::string& content);
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

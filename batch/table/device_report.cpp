#include "batch/table/device_report.h"

#include <cstdio>
#include <string>

#include "cli/output.h"
#include "text/quoted_text.h"

namespace {

void error_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void output_line(std::string line) {
  line += '\n';
  write_output(line.data(), line.size());
}

}  // namespace

DeviceReport::DeviceReport(const char* program, const char* device)
    : program_(program), device_name_(device), device_(quoted_file_name(device)) {}

void DeviceReport::error(std::string_view what) const {
  error_line(std::string(program_) + ": " + device_ + ": " + std::string(what));
}

void DeviceReport::subject_error(std::string_view what) const {
  error_line(std::string(program_) + ": " + device_ + ' ' + std::string(what));
}

void DeviceReport::message(std::string_view text) const {
  error_line(std::string(program_) + ": " + std::string(text));
}

void DeviceReport::note(std::string_view whole) const { error_line(std::string(whole)); }

void DeviceReport::line(std::string_view what) const {
  output_line(device_ + ": " + std::string(what));
}

void DeviceReport::subject_line(std::string_view what) const {
  output_line(device_ + ' ' + std::string(what));
}

void DeviceReport::text(std::string_view whole) const { write_output(whole.data(), whole.size()); }

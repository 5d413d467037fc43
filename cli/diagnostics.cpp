/*
 * Both reports quote only the file name; the other texts print as given.
 */
#include "cli/diagnostics.h"

#include <cstdio>
#include <cstring>

#include "text/quoted_text.h"

// Takes the errno value as a copy, so quoting the name cannot alter the reason.
void report_file_error(const char* program, const char* file, int error) {
  std::fprintf(stderr, "%s: %s: %s\n", program, quoted_file_name(file).c_str(),
               std::strerror(error));
}

void report_file_problem(const char* program, const char* file, const char* what) {
  std::fprintf(stderr, "%s: %s: %s\n", program, quoted_file_name(file).c_str(), what);
}

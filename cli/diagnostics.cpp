#include "cli/diagnostics.h"

#include <cstdio>
#include <cstring>

void report_file_error(const char* program, const char* file, int error) {
  std::fprintf(stderr, "%s: %s: %s\n", program, file, std::strerror(error));
}

#pragma once

// The programs' messages about their input on standard error.

// "PROGRAM: FILE: REASON", the reason being the system's text for `error` (an errno value).
void report_file_error(const char* program, const char* file, int error);

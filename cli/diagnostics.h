#pragma once

// The programs' messages about their input on standard error.

// "PROGRAM: FILE: REASON", the reason being the system's text for `error` (an errno value).
void report_file_error(const char* program, const char* file, int error);

// "PROGRAM: FILE: WHAT", for what is wrong with a file that is no system error.
void report_file_problem(const char* program, const char* file, const char* what);

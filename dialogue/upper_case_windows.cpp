#include "dialogue/upper_case.h"

#include <windows.h>

// The platform's own routine, so that bytes above 0x7F follow the ANSI code page as every
// other console program on the machine does.
void upper_case_in_place(char* text) { CharUpperBuffA(text, static_cast<DWORD>(lstrlenA(text))); }

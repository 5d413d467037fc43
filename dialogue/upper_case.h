#pragma once

// Upper-cases a terminated 8-bit text in place over its whole length: a-z become A-Z. Each
// platform build links one definition; bytes above 0x7F follow that platform's rules.
void upper_case_in_place(char* text);

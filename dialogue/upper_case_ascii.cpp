#include "dialogue/upper_case.h"

#include "text/ascii.h"

// Every byte other than a-z, including those above 0x7F, is left as it is.
void upper_case_in_place(char* text) {
  for (; *text != '\0'; ++text) {
    *text = to_ascii_upper(*text);
  }
}

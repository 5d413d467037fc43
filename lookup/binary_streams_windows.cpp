/*
 * Turns off the C runtime's newline translation; call before any stream use.
 */
#include "lookup/binary_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

void use_binary_streams() {
  // Text mode would end input at a 0x1A byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

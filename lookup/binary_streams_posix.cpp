#include "lookup/binary_streams.h"

// POSIX streams have no text mode.
void use_binary_streams() {}

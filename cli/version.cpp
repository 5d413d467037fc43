/*
 * Takes the version text from the CALLSIGN_ARP_VERSION macro at compile time.
 */
#include "cli/version.h"

const char* const kProjectVersion = CALLSIGN_ARP_VERSION;

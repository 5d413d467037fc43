/*
 * Passes the state on; the 0 keeps $NOTIFY_SOCKET set for later calls.
 */
#include <systemd/sd-daemon.h>

#include "batch/table/service_notify.h"

void notify_service(const char* state) { sd_notify(0, state); }

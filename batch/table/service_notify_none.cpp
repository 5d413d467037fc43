#include "batch/table/service_notify.h"

// Built without libsystemd: no service manager is told anything.
void notify_service(const char*) {}

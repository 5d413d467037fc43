#pragma once

// Tells the service manager how a long-running run stands, as systemd's sd_notify(3) has it;
// where there is none (no $NOTIFY_SOCKET, or a build without libsystemd) it does nothing.
void notify_service(const char* state);

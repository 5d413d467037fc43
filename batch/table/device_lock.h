#pragma once

#include <string>

#include "cli/owned.h"

// One change of a device's neighbour table at a time: a lock per device, held for the life of
// an apply or a watch and let go by the kernel however the process ends. It is an abstract
// AF_UNIX socket name, "@callsign-arp/DEVICE", which belongs to the network namespace, so that
// each namespace has its own. The holder only binds the name: nobody can connect to it, and
// it answers nothing. Who holds it is read from /proc, never asked.

struct DeviceLock {
  Descriptor socket;  // bound to the name while held
};

// The process that holds a lock, as /proc shows it: its ID (0 where /proc shows none, as for
// another user's process or in a sandbox) and its command name ("callsign-arp-ba", as the
// kernel keeps the first 15 bytes).
struct LockHolder {
  long process = 0;
  std::string command;
};

// Takes the lock of `device`. False when another process holds it, with `holder` filled as far
// as /proc tells, or when the lock cannot be made, with the reason in `error`.
bool take_device_lock(const char* device, DeviceLock& lock, LockHolder& holder, std::string& error);

void release_device_lock(DeviceLock& lock);

// The name as the kernel lists it in /proc/net/unix: "@callsign-arp/radio0".
std::string device_lock_name(const char* device);

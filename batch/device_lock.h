#pragma once

#include <string>

// One change of a device's neighbour table at a time: a lock per device, held for the life of
// an apply or a watch and let go by the kernel however the process ends. It is an abstract
// AF_UNIX socket name, "@callsign-arp/DEVICE", which belongs to the network namespace, so that
// each namespace has its own; the holder listens on it, so that another can ask who it is.

struct DeviceLock {
  int descriptor = -1;
};

// Takes the lock of `device`. False when another process holds it, with its process ID in
// `holder` (0 when it cannot be told), or when the lock cannot be made, with the reason in
// `error`.
bool take_device_lock(const char* device, DeviceLock& lock, long& holder, std::string& error);

// Takes the questions of those who asked who holds the lock, without waiting; for a holder
// that waits on `descriptor` becoming readable.
void answer_lock_questions(const DeviceLock& lock);

void release_device_lock(DeviceLock& lock);

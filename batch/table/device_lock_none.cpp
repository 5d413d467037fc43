#include "batch/table/device_lock.h"

// Builds without --apply change no table, so nothing is ever locked.

bool take_device_lock(const char*, DeviceLock&, LockHolder& holder, std::string&) {
  holder = {};
  return true;
}

void release_device_lock(DeviceLock&) {}

std::string device_lock_name(const char* device) { return std::string("@callsign-arp/") + device; }

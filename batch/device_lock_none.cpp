#include "batch/device_lock.h"

// Builds without --apply change no table, so nothing is ever locked.

bool take_device_lock(const char*, DeviceLock&, long& holder, std::string&) {
  holder = 0;
  return true;
}

void answer_lock_questions(const DeviceLock&) {}

void release_device_lock(DeviceLock&) {}

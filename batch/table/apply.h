#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/table/table_plan.h"
#include "list/station_list.h"

// --apply: makes a device's IPv4 neighbour table match a checked list. The table is read, the
// changes are worked out (table_plan.h), then made one by one, each said on standard output as
// it is made:
//   add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
//   replace 44.131.91.3 9c:60:37:2e:5a:5a (was 9c:60:37:2e:5a:58) G4XYZ port 3
//   remove 44.131.91.9 9c:60:37:2e:5a:68 K1ABC port 1
// and last "radio0: 1 added, 1 replaced, 1 removed, 17 unchanged". Before the entries, a device
// that is a station of the list (own_station.h) is given that station's address, as
//   radio0: own address 9c:60:37:2e:5a:58 (N0CALL-7 port 2)
// first, as the kernel flushes a device's entries when its address changes. A dry run says the same
// changes and makes none. Failures go to standard error, naming the device or the entry. A
// lost report (a closed pipe) still lets every change be made.
struct ApplySettings {
  const char* device;
  TableMode mode = TableMode::kApply;
  bool prune = false;
  bool dry_run = false;
  bool watch = false;
  std::optional<HardwareAddress> station;  // --station: the device's own, outright
};

// Returns the exit status: 0, or 1 when the device is being changed by another, the table
// could not be read or any change failed.
int apply_to_table(const char* program, const ApplySettings& settings, const StationList& list);

// Refuses a list that --prune cannot take: an empty one would remove every station entry.
// Says why and returns false.
bool prune_may_take(const char* program, const ApplySettings& settings, const StationList& list);

// One round of an apply: the table read, and the changes made and said. With `quiet`, a round
// that finds nothing to change says nothing.
enum class RoundEnd {
  kDone,
  kFailures,      // some change failed; said
  kNoDevice,      // the device is not there (or went away during the round; said)
  kUnusable,      // the device cannot hold the entries (no ARP, no six-byte addresses)
  kNotPermitted,  // changes are refused for want of privilege; said
  kUnread,        // the table could not be read; said
  kStopped,       // told to end (stop_request.h) before all its changes were made; said
};

// A change that failed, as it failed.
struct FailedChange {
  ChangeKind kind;
  std::uint32_t ip_address;
  std::string reason;
  bool operator==(const FailedChange& other) const {
    return kind == other.kind && ip_address == other.ip_address && reason == other.reason;
  }
};

// A change of the device's own address that the kernel refused, with the device as it stood:
// it is not tried again while the device stays so.
struct RefusedAddress {
  HardwareAddress wanted;
  int device_index;
  HardwareAddress device_had;
  bool operator==(const RefusedAddress&) const = default;
};

// What one round leaves for the next, and tells its caller. A watch keeps it from round to
// round; a one-shot apply has one round.
struct RoundMemory {
  // Told as the round's changes begin (true) and end (false), where given.
  void (*changing)(void* context, bool begin) = nullptr;
  void* context = nullptr;
  // What the round before said, so that what stays wrong is said once: the fault of the
  // device's own station, and the changes that failed (sorted by address).
  std::string own_fault_said;
  std::vector<FailedChange> failed;
  std::optional<RefusedAddress> refused;
  // The station the device last was, which a device made again under the name is at once.
  std::optional<HardwareAddress> last_own;
  // Set by the round.
  bool changed = false;     // it had changes to make
  bool progressed = false;  // a change was made, or failed as none had before
  std::string unusable;     // for kUnusable: why ("no ARP")
};

// `device_index` gets the device's index where it was found.
RoundEnd apply_round(const char* program, const ApplySettings& settings, const StationList& list,
                     bool quiet, int& device_index, RoundMemory& memory);

struct DeviceLock;
// Takes the device's lock (device_lock.h); says why not and returns false when another holds
// it or it cannot be had.
bool lock_device_table(const char* program, const char* device, DeviceLock& lock);

// The list of what the device's table holds: a line "CALLSIGN[-SSID] PORT IP" for each
// PERMANENT entry whose address is a station's (ours whatever the name, the others by the
// callsign-shape rule), in the order of the IP addresses as numbers. Returns the exit status.
int export_table(const char* program, const char* device);

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/table/device_report.h"
#include "batch/table/neighbour_table.h"
#include "batch/table/own_station.h"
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
int apply_to_table(const char* program, const ApplySettings& settings, StationList list);

// How a round ended.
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
  bool operator==(const FailedChange& other) const = default;
};

// A change of the device's own address that the kernel refused, with the device as it stood:
// it is not tried again while the device stays so.
struct RefusedAddress {
  HardwareAddress wanted;
  int device_index;
  HardwareAddress device_had;
  bool operator==(const RefusedAddress&) const = default;
};

// The apply, a round at a time: the settings, the list in force, the table open for the round,
// what the rounds before did and said, and the report of it all. A one-shot apply is one round;
// a watch (watch.h) runs one whenever the table may have left the list. What stays wrong from
// round to round is said once.
class ApplyRound {
 public:
  ApplyRound(const char* program, const ApplySettings& settings, StationList list);
  ApplyRound(const ApplyRound&) = delete;
  ApplyRound& operator=(const ApplyRound&) = delete;

  // One round: the table read, and the changes made and said. With `quiet`, a round that finds
  // nothing to change says nothing.
  RoundEnd run(bool quiet);

  // Whether `list` may be put in force: --prune refuses an empty one, which would remove every
  // station entry (said).
  bool may_take(const StationList& list) const;
  // The lists read again: what was said of the ones before is said again where it stays.
  void take_list(StationList list);

  // A watch's events, told to leave out the neighbour events of the round's own changes while
  // it makes them.
  void hear_with(TableEvents* events) { events_ = events; }

  const DeviceReport& report() const { return report_; }
  const StationList& list() const { return list_; }
  // The device's index as the last round found it; 0 where it found none.
  int device_index() const { return device_index_; }
  // The last round changed the table, and made a change or failed anew: others may have
  // changed it meanwhile, unheard, so that a watch looks again.
  bool worth_another_look() const { return changed_ && progressed_; }
  const std::string& unusable() const { return unusable_; }  // after kUnusable: why ("no ARP")

 private:
  struct ChangeCounts;  // what a round made, by kind

  RoundEnd open_round(bool quiet);
  RoundEnd unopened(const TableError& error);
  RoundEnd keep_own_address();
  RoundEnd give_own_address(const HardwareAddress& current);
  TablePlan plan_changes(const std::vector<NeighbourEntry>& entries) const;
  RoundEnd make_changes(const TablePlan& plan, bool quiet);
  RoundEnd settle_refused(const TablePlan& plan, const std::vector<std::size_t>& refused,
                          const std::vector<FailedChange>& failures, ChangeCounts& counts);
  std::size_t put_back_others(const std::vector<OthersEntry>& others);
  void say_of_own_station(const std::string& text);
  void begin_changes();
  bool failed_before(const FailedChange& failure) const;

  DeviceReport report_;
  const ApplySettings& settings_;
  StationList list_;
  TableEvents* events_ = nullptr;

  // What the rounds before said, so that what stays wrong is said once: the fault of the
  // device's own station, the changes that failed (by address), the own address refused.
  std::string own_fault_said_;
  std::vector<FailedChange> failed_;
  std::optional<RefusedAddress> refused_;
  // The station the device last was, which a device made again under the name is at once.
  std::optional<HardwareAddress> last_own_;

  // The round's own.
  OpenedTable table_;
  OwnStation own_;
  bool address_changed_ = false;              // the device was given its own address
  std::vector<NeighbourEntry> table_before_;  // the table before that, which it flushed
  bool changed_ = false;                      // the round had changes to make
  bool progressed_ = false;                   // a change was made, or failed as none had before
  std::string unusable_;
  int device_index_ = 0;
};

struct DeviceLock;
// Takes the device's lock (device_lock.h); says why not and returns false when another holds
// it or it cannot be had.
bool lock_device_table(const DeviceReport& report, DeviceLock& lock);

// The list of what the device's table holds: a line "CALLSIGN[-SSID] PORT IP" for each
// PERMANENT entry whose address is a station's (ours whatever the name, the others by the
// callsign-shape rule), in the order of the IP addresses as numbers. Returns the exit status.
int export_table(const char* program, const char* device);

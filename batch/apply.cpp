/*
 * Brings a device's IPv4 neighbour table, and the device's own hardware address, into line with a
 * station list, or writes the table out as such a list. A one-off apply checks for an empty list
 * with pruning, takes the device's lock unless it is a dry run, and runs one round. A round opens
 * the table, settles the device's own address, reads the entries, plans against them and then
 * makes the changes. The own address must come before the read, because changing it flushes the
 * entries. Report lines go to standard output and faults to standard error, while a RoundEnd
 * carries the outcome up and the RoundHooks tell the caller whether anything changed.
 */
#include "batch/apply.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/device_lock.h"
#include "batch/ipv4_address.h"
#include "batch/neighbour_table.h"
#include "batch/own_station.h"
#include "cli/output.h"
#include "cli/streams.h"
#include "encoding/address_text.h"
#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "text/quoted_text.h"

namespace {

// Each named state is one bit and is matched exactly, so zero or a combination of bits comes out
// as NONE.
const char* state_name(std::uint16_t state) {
  switch (state) {
    case 0x01:
      return "INCOMPLETE";
    case 0x02:
      return "REACHABLE";
    case 0x04:
      return "STALE";
    case 0x08:
      return "DELAY";
    case 0x10:
      return "PROBE";
    case 0x20:
      return "FAILED";
    case 0x40:
      return "NOARP";
    case kPermanentState:
      return "PERMANENT";
    default:
      return "NONE";
  }
}

void append_ip(std::uint32_t address, std::string& line) {
  char text[16];
  line.append(text, write_ipv4(address, text));
}

// The station behind an address, as the lookup names it; nothing for an address no station has.
void append_station(const HardwareAddress& address, std::string& line) {
  Station station;
  if (decode_hardware_address(address, station)) {
    char text[kStationTextCapacity];
    line += ' ';
    line.append(text, write_station_text(station, text));
  }
}

const char* change_verb(ChangeKind kind) {
  return kind == ChangeKind::kAdd ? "add" : kind == ChangeKind::kReplace ? "replace" : "remove";
}

// Builds the text only and makes no change, so a dry run and a real one give the same line. The
// station comes last and is left out when the address does not decode to one.
std::string change_line(const TableChange& change) {
  std::string line = change_verb(change.kind);
  line += ' ';
  append_ip(change.ip_address, line);
  line += ' ';
  line += format_hardware_address(change.hardware_address).data();
  // Only a replacement has an earlier entry to show. A permanent one reads "(was
  // 9c:60:37:2e:5a:58)", a stale one "(was 9c:60:37:2e:5a:58 STALE)", and one without a hardware
  // address just "(was FAILED)".
  if (change.kind == ChangeKind::kReplace) {
    const NeighbourEntry& was = change.was;
    line += " (was ";
    if (was.has_hardware_address) {
      line += format_hardware_address(was.hardware_address).data();
      if (was.state != kPermanentState) {
        line += ' ';
      }
    }
    // The state is left out only for a permanent entry with an address, where the address says
    // enough. Without an address even PERMANENT is written, so the brackets are not left empty.
    if (was.state != kPermanentState || !was.has_hardware_address) {
      line += state_name(was.state);
    }
    line += ')';
  }
  append_station(change.hardware_address, line);
  return line + '\n';
}

// Tallies of one round. When a round reaches its summary, the four add up to the number of planned
// changes, since each change is counted either under its kind or as failed.
struct Counts {
  std::size_t added = 0;
  std::size_t replaced = 0;
  std::size_t removed = 0;
  std::size_t failed = 0;

  void count(ChangeKind kind) {
    ++(kind == ChangeKind::kAdd ? added : kind == ChangeKind::kReplace ? replaced : removed);
  }
};

// The zero counts of added, replaced and removed are still written, but failures appear only when
// there are some, and "not there" only when deleting. A dry run tries nothing, so its counts are
// those of the plan.
std::string summary(const char* device, const TablePlan& plan, const Counts& counts,
                    const ApplySettings& settings) {
  std::string line = quoted_file_name(device);
  if (settings.dry_run) {
    line += " (dry run): " + std::to_string(counts.added) + " to add, " +
            std::to_string(counts.replaced) + " to replace, " + std::to_string(counts.removed) +
            " to remove, ";
  } else {
    line += ": " + std::to_string(counts.added) + " added, " + std::to_string(counts.replaced) +
            " replaced, " + std::to_string(counts.removed) + " removed, ";
  }
  line += std::to_string(plan.unchanged) + " unchanged";
  if (settings.mode == TableMode::kDelete) {
    line += ", " + std::to_string(plan.not_there) + " not there";
  }
  if (counts.failed > 0) {
    line += ", " + std::to_string(counts.failed) + " failed";
  }
  return line + '\n';
}

// A line of the report. A watch's go out as their round ends (for the journal, which has
// them within the round's few milliseconds), not a write each: on a device made again, a
// write for each of its thousands of entries would be a fifth of the round.
void say(const std::string& line) { write_output(line.data(), line.size()); }

// An open table, closed once on every path.
class OpenTable {
 public:
  explicit OpenTable(NeighbourTable* table) : table_(table) {}
  // A copy would close the same table a second time when it is destroyed.
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;
  // The pointer is null when the open failed, and then there is nothing to close.
  ~OpenTable() {
    if (table_ != nullptr) {
      close_neighbour_table(table_);
    }
  }
  NeighbourTable* get() const { return table_; }

 private:
  NeighbourTable* table_;
};

// The round's changes, told to the hooks as they begin and, on every path, as they end.
class ChangesTold {
 public:
  // Clears the flag left by an earlier round, so that afterwards hooks.changed speaks of this
  // round alone.
  explicit ChangesTold(RoundHooks& hooks) : hooks_(hooks) { hooks_.changed = false; }
  ChangesTold(const ChangesTold&) = delete;
  ChangesTold& operator=(const ChangesTold&) = delete;
  // May be called more than once in a round: the own address and the plan both call it, and only
  // the first call reaches the hook. The flag is set even when there is no hook, as apply_round
  // reads it to decide whether a quiet round speaks.
  void begin() {
    if (!hooks_.changed && hooks_.changing != nullptr) {
      hooks_.changing(hooks_.context, true);
    }
    hooks_.changed = true;
  }
  ~ChangesTold() {
    if (hooks_.changed && hooks_.changing != nullptr) {
      hooks_.changing(hooks_.context, false);
    }
  }

 private:
  RoundHooks& hooks_;
};

// The device's table opened and read; nullptr, with the reason and its kind, when either
// fails.
NeighbourTable* open_and_read(const char* device, std::vector<NeighbourEntry>& entries,
                              std::string& error, TableFault& fault) {
  NeighbourTable* const table = open_neighbour_table(device, error, fault);
  if (table != nullptr && !read_neighbour_table(table, entries, error, fault)) {
    // The caller gets no handle on failure, so the table has to be closed here. A non-null result
    // is the caller's to close.
    close_neighbour_table(table);
    return nullptr;
  }
  return table;
}

// Makes the plan's changes, each said as it is made.
RoundEnd make_changes(const char* program, const ApplySettings& settings, NeighbourTable* table,
                      const TablePlan& plan) {
  const std::string device = quoted_file_name(settings.device);
  Counts counts;
  RoundEnd end = RoundEnd::kDone;
  for (std::size_t i = 0; i < plan.changes.size(); ++i) {
    const TableChange& change = plan.changes[i];
    // Once permission is refused, the remaining changes are counted as failed without being tried.
    // The refusal is thus said once, and the summary still accounts for the whole plan.
    if (end == RoundEnd::kNotPermitted) {
      ++counts.failed;
      continue;
    }
    if (!settings.dry_run) {
      // An empty reason means success. The two flags are looked at first because they affect the
      // changes still to come, where a plain reason concerns this entry alone.
      const ChangeFailure failure = change_neighbour_entry(table, change);
      if (failure.no_device) {
        // Every change left would fail alike: said once, and the round ends here.
        std::fprintf(stderr, "%s: %s went away; %zu changes not made\n", program, device.c_str(),
                     plan.changes.size() - i);
        // The number said includes the change that just failed: with 5 planned and i at 2, it is
        // 3. No summary follows.
        return RoundEnd::kNoDevice;
      }
      if (failure.no_permission) {
        std::fprintf(stderr, "%s: cannot change the neighbour table of %s: %s (run as root)\n",
                     program, device.c_str(), failure.reason.c_str());
        end = RoundEnd::kNotPermitted;
        ++counts.failed;
        continue;
      }
      if (!failure.reason.empty()) {
        std::string ip;
        append_ip(change.ip_address, ip);
        std::fprintf(stderr, "%s: cannot %s %s on %s: %s\n", program, change_verb(change.kind),
                     ip.c_str(), device.c_str(), failure.reason.c_str());
        ++counts.failed;
        // The loop goes on, so one bad entry does not hold back the others. A later refusal of
        // permission replaces this result, but this never replaces a refusal, as nothing is tried
        // after one.
        end = RoundEnd::kFailures;
        continue;
      }
    }
    // Reached by changes that were made and, in a dry run, by all of them, so a failed change gets
    // no report line.
    counts.count(change.kind);
    say(change_line(change));
  }
  say(summary(settings.device, plan, counts, settings));
  flush_output();
  return end;
}

}  // namespace

// On true the caller holds the lock and has to release it. On false the reason has already been
// printed.
bool lock_device_table(const char* program, const char* device, DeviceLock& lock) {
  long holder = 0;
  std::string error;
  if (take_device_lock(device, lock, holder, error)) {
    return true;
  }
  const std::string name = quoted_file_name(device);
  // An empty error is how take_device_lock tells that another process holds the lock; a filled one
  // means the lock could not be made at all.
  if (error.empty()) {
    std::fprintf(stderr, "%s: %s is being changed by another callsign-arp-batch", program,
                 name.c_str());
    // A holder of 0 means the process could not be told, so the ID is left out.
    if (holder > 0) {
      std::fprintf(stderr, " (process %ld)", holder);
    }
    std::fputs("\n", stderr);
  } else {
    std::fprintf(stderr, "%s: %s: cannot lock the device's table: %s\n", program, name.c_str(),
                 error.c_str());
  }
  return false;
}

// Refuses only pruning with an empty list. Without pruning an empty list is let through.
bool prune_may_take(const char* program, const ApplySettings& settings, const StationList& list) {
  if (!settings.prune || !list.entries.empty()) {
    return true;
  }
  std::fprintf(stderr, "%s: %s: the list is empty; --prune would remove every station entry\n",
               program, quoted_file_name(settings.device).c_str());
  return false;
}

namespace {

// The line that says the device's new address: "radio0: own address HW (N0CALL-7 port 2)".
std::string own_address_line(const char* device, const HardwareAddress& address) {
  std::string line =
      quoted_file_name(device) + ": own address " + format_hardware_address(address).data();
  Station station;
  // An address that decodes to no station is shown alone, without brackets.
  if (decode_hardware_address(address, station)) {
    char text[kStationTextCapacity];
    line += " (";
    line.append(text, write_station_text(station, text));
    line += ')';
  }
  return line + '\n';
}

// The device's own station worked out, and its address given to the device where it has
// another. Returns kDone, or how the round ends; `own` gets the lines that are the device's.
RoundEnd keep_own_address(const char* program, const ApplySettings& settings,
                          const StationList& list, NeighbourTable* table, RoundHooks& hooks,
                          ChangesTold& changes, OwnStation& own, bool& address_changed) {
  address_changed = false;
  std::vector<std::uint32_t> device_addresses;
  std::string error;
  if (!read_device_ipv4_addresses(table, device_addresses, error)) {
    std::fprintf(stderr, "%s: %s: cannot read the device's addresses: %s\n", program,
                 quoted_file_name(settings.device).c_str(), error.c_str());
    // Without the device's IPv4 addresses its own list line cannot be found, so apply_round stops
    // here instead of planning.
    return RoundEnd::kUnread;
  }
  own = find_own_station(list, device_addresses, settings.station);
  if (own.outcome == OwnStation::Outcome::kNone) {
    return RoundEnd::kDone;
  }
  // The fault is kept in the hooks so that a repeated round does not say it again. For rounds that
  // end in fault A, A, found, A, it is printed in the first and the last. With no place to keep
  // it, it is printed each time.
  if (own.outcome != OwnStation::Outcome::kFound) {
    const std::string fault = own_station_fault(list, own, settings.device);
    if (hooks.own_fault_said == nullptr || *hooks.own_fault_said != fault) {
      std::fprintf(stderr, "%s\n", fault.c_str());
    }
    if (hooks.own_fault_said != nullptr) {
      *hooks.own_fault_said = fault;
    }
    // This result does not stop the round: apply_round still plans and makes the neighbour
    // changes, and reports the failure at the end.
    return RoundEnd::kFailures;
  }
  if (hooks.own_fault_said != nullptr) {
    hooks.own_fault_said->clear();
  }
  // Setting the address again would flush the entries for nothing, so a match ends here before any
  // change is announced.
  if (neighbour_table_device_address(table) == own.address) {
    return RoundEnd::kDone;
  }
  // Announced before the address is set, so that the hook hears of the change ahead of its
  // effects. A dry run announces it too, which makes a quiet round report.
  changes.begin();
  address_changed = true;
  if (!settings.dry_run) {
    const ChangeFailure failure = set_device_address(table, own.address);
    if (!failure.reason.empty()) {
      const std::string device = quoted_file_name(settings.device);
      if (failure.no_device) {
        std::fprintf(stderr, "%s: %s went away\n", program, device.c_str());
        return RoundEnd::kNoDevice;
      }
      std::fprintf(stderr, "%s: cannot give %s the address %s: %s%s\n", program, device.c_str(),
                   format_hardware_address(own.address).data(), failure.reason.c_str(),
                   failure.no_permission ? " (run as root)" : "");
      // The address stayed as it was, so the caller must not take the entries as flushed. Lack of
      // permission ends the round, while another failure lets the neighbour changes go on.
      address_changed = false;
      return failure.no_permission ? RoundEnd::kNotPermitted : RoundEnd::kFailures;
    }
  }
  say(own_address_line(settings.device, own.address));
  return RoundEnd::kDone;
}

}  // namespace

// Does one pass and can be called again and again with the same hooks. It takes no lock itself;
// apply_to_table holds one around it.
RoundEnd apply_round(const char* program, const ApplySettings& settings, const StationList& list,
                     bool quiet, int& device_index, RoundHooks& hooks) {
  const std::string device = quoted_file_name(settings.device);
  std::string error;
  TableFault fault = TableFault::kNone;
  const OpenTable table(open_neighbour_table(settings.device, error, fault));
  if (table.get() == nullptr) {
    if (fault == TableFault::kNoDevice && settings.watch) {
      return RoundEnd::kNoDevice;  // the watch says it its own way
    }
    std::fprintf(stderr, "%s: %s: %s\n", program, device.c_str(), error.c_str());
    return fault == TableFault::kNoDevice ? RoundEnd::kNoDevice : RoundEnd::kUnread;
  }
  // Given out as soon as the table is open, so the caller has the index even when a later step
  // fails.
  device_index = neighbour_table_device_index(table.get());
  // Declared after the table, so it is destroyed first: the hook hears that the changes ended
  // while the table is still open.
  ChangesTold changes(hooks);
  OwnStation own;
  bool address_changed = false;
  // --delete leaves the device's own address alone.
  RoundEnd end = settings.mode == TableMode::kApply
                     ? keep_own_address(program, settings, list, table.get(), hooks, changes, own,
                                        address_changed)
                     : RoundEnd::kDone;
  // Only kDone and kFailures go on from here. The three others mean that the table cannot be
  // worked on at all.
  if (end == RoundEnd::kNoDevice || end == RoundEnd::kNotPermitted || end == RoundEnd::kUnread) {
    return end;
  }
  // Read after the address was set, so that a real run plans against what the kernel left and adds
  // the flushed entries again.
  std::vector<NeighbourEntry> entries;
  // A new address flushed the device's entries: a dry run plans against the table as the
  // kernel would leave it, empty.
  if (!(address_changed && settings.dry_run) &&
      !read_neighbour_table(table.get(), entries, error, fault)) {
    std::fprintf(stderr, "%s: %s: %s\n", program, device.c_str(), error.c_str());
    return fault == TableFault::kNoDevice ? RoundEnd::kNoDevice : RoundEnd::kUnread;
  }
  const TablePlan plan =
      plan_table_changes(list, entries, settings.mode, settings.prune, own.own_lines);
  if (!plan.changes.empty()) {
    changes.begin();
  }
  // A quiet round with nothing to do prints not even a summary. No planned change is missed by
  // this, as a plan that is not empty has set hooks.changed just above.
  if (!quiet || hooks.changed) {
    const RoundEnd changes_end = make_changes(program, settings, table.get(), plan);
    // A failure over the own address survives a clean set of changes: kFailures then kDone stays
    // kFailures. A bad end of the changes takes precedence.
    end = changes_end != RoundEnd::kDone ? changes_end : end;
  }
  return end;
}

int apply_to_table(const char* program, const ApplySettings& settings, const StationList& list) {
  if (!prune_may_take(program, settings, list)) {
    return 1;
  }
  // A lost report still lets every change be made; the loss is said at the end.
  survive_broken_pipe();
  DeviceLock lock;
  // A dry run changes nothing, so it can run while another process holds the lock.
  if (!settings.dry_run && !lock_device_table(program, settings.device, lock)) {
    return 1;
  }
  // The round needs somewhere to put these, but a single apply reads neither afterwards.
  int device_index = 0;
  RoundHooks hooks;
  const RoundEnd end = apply_round(program, settings, list, false, device_index, hooks);
  release_device_lock(lock);
  // Called after a failed round too, so that the lines of changes already made are finished off.
  // Its status counts only when the round was done; otherwise the result is 1.
  const int status = finish_output(program);
  return end == RoundEnd::kDone ? status : 1;
}

// The text is gathered in full before any is written, so a table or addresses that cannot be read
// leave standard output empty.
int export_table(const char* program, const char* device) {
  std::string error;
  TableFault fault = TableFault::kNone;
  std::vector<NeighbourEntry> entries;
  NeighbourTable* const table = open_and_read(device, entries, error, fault);
  if (table == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", program, quoted_file_name(device).c_str(), error.c_str());
    return 1;
  }
  // The device's own station is a line of the list too: its address beside each of its IPv4
  // addresses.
  std::vector<std::uint32_t> device_addresses;
  if (!read_device_ipv4_addresses(table, device_addresses, error)) {
    close_neighbour_table(table);
    std::fprintf(stderr, "%s: %s: cannot read the device's addresses: %s\n", program,
                 quoted_file_name(device).c_str(), error.c_str());
    return 1;
  }
  // Has to be asked for before the table is closed.
  const HardwareAddress own_address = neighbour_table_device_address(table);
  close_neighbour_table(table);
  std::vector<NeighbourEntry> own_entries;
  for (const std::uint32_t address : device_addresses) {
    // Marked permanent and as having a hardware address, so that these entries pass the same
    // filter as those of the table.
    own_entries.push_back({address, own_address, true, kPermanentState, false});
  }
  // First, so that an entry of the table for one of the device's addresses gives no second
  // line for it.
  entries.insert(entries.begin(), own_entries.begin(), own_entries.end());
  // The sort must be stable: entries with equal IP addresses keep their order, which leaves the
  // device's own ahead of the table's.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const NeighbourEntry& a, const NeighbourEntry& b) { return a.ip_address < b.ip_address; });
  std::string out;
  // Points at the last entry that gave a line, not the last one seen. An entry that is skipped
  // therefore does not suppress a later one with the same IP address.
  const NeighbourEntry* written = nullptr;
  for (const NeighbourEntry& entry : entries) {
    if (written != nullptr && written->ip_address == entry.ip_address) {
      continue;
    }
    Station station;
    // Entries the kernel learned by itself are not permanent and are left out, as are addresses
    // that name no station.
    if (entry.state != kPermanentState || !entry.has_hardware_address ||
        !decode_named_station(entry.hardware_address, entry.ours, station)) {
      continue;
    }
    const std::string_view callsign(station.callsign, station.callsign_length);
    if (callsign.find(' ') != std::string_view::npos) {
      continue;  // no list line can give it
    }
    out.append(callsign);
    if (station.ssid != 0) {
      out += '-' + std::to_string(station.ssid);
    }
    out += ' ' + std::to_string(station.port_index + 1) + ' ';
    append_ip(entry.ip_address, out);
    out += '\n';
    written = &entry;
  }
  write_output(out.data(), out.size());
  return finish_output(program);
}

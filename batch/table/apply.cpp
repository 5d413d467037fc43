#include "batch/table/apply.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/table/device_lock.h"
#include "batch/table/neighbour_table.h"
#include "batch/table/own_station.h"
#include "batch/table/stop_request.h"
#include "cli/output.h"
#include "cli/streams.h"
#include "encoding/address_text.h"
#include "encoding/station_rule.h"
#include "encoding/station_text.h"
#include "list/ipv4_address.h"
#include "text/counted.h"
#include "text/quoted_text.h"

namespace {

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

std::string change_line(const TableChange& change) {
  std::string line = change_verb(change.kind);
  line += ' ';
  append_ipv4(change.ip_address, line);
  line += ' ';
  line += format_hardware_address(change.hardware_address).data();
  if (change.kind == ChangeKind::kReplace) {
    const NeighbourEntry& was = change.was;
    line += " (was ";
    if (was.has_hardware_address) {
      line += format_hardware_address(was.hardware_address).data();
      if (was.state != kPermanentState) {
        line += ' ';
      }
    }
    if (was.state != kPermanentState || !was.has_hardware_address) {
      line += state_name(was.state);
    }
    line += ')';
  }
  append_station(change.hardware_address, line);
  return line + '\n';
}

struct Counts {
  std::size_t added = 0;
  std::size_t replaced = 0;
  std::size_t removed = 0;
  std::size_t failed = 0;

  void count(ChangeKind kind) {
    ++(kind == ChangeKind::kAdd ? added : kind == ChangeKind::kReplace ? replaced : removed);
  }
};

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
  OpenTable() = default;
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;
  ~OpenTable() {
    if (table_ != nullptr) {
      close_neighbour_table(table_);
    }
  }
  TableError open(const char* device) { return open_neighbour_table(device, table_); }
  NeighbourTable* get() const { return table_; }

 private:
  NeighbourTable* table_ = nullptr;
};

// The round's changes, told to the memory's hook as they begin and, on every path, as they
// end.
class ChangesTold {
 public:
  explicit ChangesTold(RoundMemory& memory) : memory_(memory) { memory_.changed = false; }
  ChangesTold(const ChangesTold&) = delete;
  ChangesTold& operator=(const ChangesTold&) = delete;
  void begin() {
    if (!memory_.changed && memory_.changing != nullptr) {
      memory_.changing(memory_.context, true);
    }
    memory_.changed = true;
  }
  ~ChangesTold() {
    if (memory_.changed && memory_.changing != nullptr) {
      memory_.changing(memory_.context, false);
    }
  }

 private:
  RoundMemory& memory_;
};

// "radio0 cannot hold these entries (no ARP)", or "radio0: no such network device".
void say_unopened(const char* program, const char* device, const TableError& error) {
  const std::string name = quoted_file_name(device);
  if (error.kind == TableError::Kind::kUnusable) {
    std::fprintf(stderr, "%s: %s cannot hold these entries (%s)\n", program, name.c_str(),
                 error.text.c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s\n", program, name.c_str(), error.text.c_str());
  }
}

bool by_address(const FailedChange& a, const FailedChange& b) {
  return a.ip_address < b.ip_address || (a.ip_address == b.ip_address && a.kind < b.kind);
}

// Whether the round before failed this change the same way: then it is not said again.
bool failed_before(const RoundMemory& memory, const FailedChange& failure) {
  const auto found =
      std::lower_bound(memory.failed.begin(), memory.failed.end(), failure, by_address);
  return found != memory.failed.end() && *found == failure;
}

// The IP addresses the plan still has changes for, sorted.
std::vector<std::uint32_t> addresses_to_change(const TablePlan& plan) {
  std::vector<std::uint32_t> addresses;
  addresses.reserve(plan.changes.size());
  for (const TableChange& change : plan.changes) {
    addresses.push_back(change.ip_address);
  }
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

// A change takes some microseconds: a stop is looked for every few milliseconds.
constexpr std::size_t kChangesBetweenStopChecks = 256;

// Makes the plan's changes, each said as it is made. A change the kernel refused is checked
// against the table read again afterwards: one that another process made meanwhile (an entry
// it removed first, or put there as the list has it) is done, not failed.
RoundEnd make_changes(const char* program, const ApplySettings& settings, NeighbourTable* table,
                      const StationList& list, const std::vector<std::size_t>& passed,
                      const TablePlan& plan, bool quiet, RoundMemory& memory) {
  const std::string device = quoted_file_name(settings.device);
  Counts counts;
  RoundEnd end = RoundEnd::kDone;
  std::vector<std::size_t> refused;  // numbers in the plan of the changes the kernel refused
  std::vector<FailedChange> failures;
  for (std::size_t i = 0; i < plan.changes.size(); ++i) {
    const TableChange& change = plan.changes[i];
    if (end == RoundEnd::kNotPermitted) {
      ++counts.failed;
      continue;
    }
    if (i % kChangesBetweenStopChecks == kChangesBetweenStopChecks - 1 && stop_requested()) {
      std::fprintf(stderr, "%s: %s: stopped; %s not made\n", program, device.c_str(),
                   counted(plan.changes.size() - i, "change", "changes").c_str());
      memory.progressed = true;
      end = RoundEnd::kStopped;
      break;
    }
    if (!settings.dry_run) {
      const TableError error = change_neighbour_entry(table, change);
      if (error.kind == TableError::Kind::kNoDevice) {
        // Every change left would fail alike: said once, and the round ends here.
        std::fprintf(stderr, "%s: %s went away; %s not made\n", program, device.c_str(),
                     counted(plan.changes.size() - i, "change", "changes").c_str());
        memory.progressed = true;
        return RoundEnd::kNoDevice;
      }
      if (error.kind == TableError::Kind::kNoPermission) {
        std::fprintf(stderr, "%s: cannot change the neighbour table of %s: %s (run as root)\n",
                     program, device.c_str(), error.text.c_str());
        end = RoundEnd::kNotPermitted;
        ++counts.failed;
        continue;
      }
      if (error) {
        refused.push_back(i);
        failures.push_back({change.kind, change.ip_address, error.text});
        continue;
      }
    }
    memory.progressed = true;
    counts.count(change.kind);
    say(change_line(change));
  }
  std::vector<FailedChange> failed;
  if (!refused.empty()) {
    // What the table shows now: a refused change that is no longer needed was done by another.
    std::vector<NeighbourEntry> entries;
    const TableError unread = read_neighbour_table(table, entries);
    std::vector<std::uint32_t> still;
    if (!unread) {
      still = addresses_to_change(
          plan_table_changes(list, entries, settings.mode, settings.prune, passed));
    }
    for (std::size_t k = 0; k < refused.size(); ++k) {
      const TableChange& change = plan.changes[refused[k]];
      if (!unread && !std::binary_search(still.begin(), still.end(), change.ip_address)) {
        memory.progressed = true;
        counts.count(change.kind);
        say(change_line(change));
        continue;
      }
      ++counts.failed;
      end = end == RoundEnd::kDone ? RoundEnd::kFailures : end;
      if (!failed_before(memory, failures[k])) {
        memory.progressed = true;
        std::string ip;
        append_ipv4(change.ip_address, ip);
        std::fprintf(stderr, "%s: cannot %s %s on %s: %s\n", program, change_verb(change.kind),
                     ip.c_str(), device.c_str(), failures[k].reason.c_str());
      }
      failed.push_back(failures[k]);
    }
    std::sort(failed.begin(), failed.end(), by_address);
  }
  memory.failed = std::move(failed);
  // A quiet round in which only what failed before failed again has nothing new to say.
  if (!quiet || memory.progressed) {
    say(summary(settings.device, plan, counts, settings));
  }
  flush_output();
  return end;
}

}  // namespace

bool lock_device_table(const char* program, const char* device, DeviceLock& lock) {
  LockHolder holder;
  std::string error;
  if (take_device_lock(device, lock, holder, error)) {
    return true;
  }
  const std::string name = quoted_file_name(device);
  // The kernel keeps a command's first 15 bytes.
  const std::string ours = std::string(program).substr(0, 15);
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s: cannot lock the device's table: %s\n", program, name.c_str(),
                 error.c_str());
  } else if (holder.command == ours) {  // a command is read only of a process found
    std::fprintf(stderr, "%s: %s is being changed by another %s (process %ld)\n", program,
                 name.c_str(), program, holder.process);
  } else {
    const std::string lock_name = quoted_file_name(device_lock_name(device).c_str());
    std::fprintf(stderr, "%s: the lock %s is held by ", program, lock_name.c_str());
    if (holder.process > 0) {
      std::fprintf(stderr, "process %ld (%s)\n", holder.process,
                   quoted_file_name(holder.command.c_str()).c_str());
    } else {
      std::fputs("another process\n", stderr);
    }
  }
  return false;
}

bool prune_may_take(const char* program, const ApplySettings& settings, const StationList& list) {
  if (!settings.prune || !list.entries.empty()) {
    return true;
  }
  std::fprintf(stderr, "%s: %s: the list is empty; --prune would remove every station entry\n",
               program, quoted_file_name(settings.device).c_str());
  return false;
}

namespace {

// The line that says the device's new address, and what of others' it put back:
// "radio0: own address HW (N0CALL-7 port 2); 3 entries of others put back".
std::string own_address_line(const ApplySettings& settings, const HardwareAddress& address,
                             std::size_t others) {
  std::string line = quoted_file_name(settings.device) + ": own address " +
                     format_hardware_address(address).data();
  Station station;
  if (decode_hardware_address(address, station)) {
    char text[kStationTextCapacity];
    line += " (";
    line.append(text, write_station_text(station, text));
    line += ')';
  }
  if (others > 0) {
    line += "; " + counted(others, "entry", "entries") + " of others " +
            (settings.dry_run ? "to put back" : "put back");
  }
  return line + '\n';
}

// Says what the round has to say of the device's own station, once for as long as it stays.
void say_of_own_station(const std::string& text, RoundMemory& memory) {
  if (memory.own_fault_said != text) {
    if (!text.empty()) {
      std::fprintf(stderr, "%s\n", text.c_str());
      memory.progressed = true;
    }
    memory.own_fault_said = text;
  }
}

// The device's address changed, and with it its tables flushed: the entries of others it held
// go back as they were. Says each that could not; returns how many went back.
std::size_t put_back_others(const char* program, const char* device, NeighbourTable* table,
                            const std::vector<OthersEntry>& others) {
  std::size_t put_back = 0;
  for (const OthersEntry& entry : others) {
    if (const TableError error = put_back_entry(table, entry)) {
      std::fprintf(stderr, "%s: cannot put back %s on %s: %s\n", program, entry.address.c_str(),
                   quoted_file_name(device).c_str(), error.text.c_str());
    } else {
      ++put_back;
    }
  }
  return put_back;
}

// A change of the device's address in this round, and the table as it stood before it.
struct AddressChange {
  bool made = false;
  std::vector<NeighbourEntry> table_before;
};

// The device's own station worked out, and its address given to the device where it has
// another. Returns kDone, or how the round ends; `own` gets the lines that are the device's.
RoundEnd keep_own_address(const char* program, const ApplySettings& settings,
                          const StationList& list, NeighbourTable* table, RoundMemory& memory,
                          ChangesTold& changes, OwnStation& own, AddressChange& address_change) {
  const std::string device = quoted_file_name(settings.device);
  std::vector<std::uint32_t> device_addresses;
  if (const TableError error = read_device_ipv4_addresses(table, device_addresses)) {
    std::fprintf(stderr, "%s: %s: cannot read the device's addresses: %s\n", program,
                 device.c_str(), error.text.c_str());
    return RoundEnd::kUnread;
  }
  // A device made again (a modem program restarted) is the station it was at once, before
  // its IPv4 address comes back.
  std::optional<HardwareAddress> named = settings.station;
  if (!named.has_value() && device_addresses.empty()) {
    named = memory.last_own;
  }
  own = find_own_station(list, device_addresses, named);
  const HardwareAddress current = neighbour_table_device_address(table);
  switch (own.outcome) {
    case OwnStation::Outcome::kNone:
      say_of_own_station("", memory);
      return RoundEnd::kDone;
    case OwnStation::Outcome::kUnlisted:
      memory.last_own.reset();
      say_of_own_station(own_station_note(list, own, settings.device, current), memory);
      return RoundEnd::kDone;
    case OwnStation::Outcome::kTwoStations:
    case OwnStation::Outcome::kGroupAddress:
      say_of_own_station(own_station_fault(list, own, settings.device), memory);
      return RoundEnd::kFailures;
    case OwnStation::Outcome::kFound:
      break;
  }
  memory.last_own = own.address;
  say_of_own_station(own_station_note(list, own, settings.device, current), memory);
  if (current == own.address) {
    return RoundEnd::kDone;
  }
  const RefusedAddress attempt{own.address, neighbour_table_device_index(table), current};
  if (memory.refused == attempt) {
    return RoundEnd::kFailures;  // refused already, and nothing of the device changed since
  }
  // The tables as they stand cost two dumps, made only when the address is to change.
  std::vector<OthersEntry> others;
  TableError unread = read_others_entries(table, others);
  if (!unread) {
    unread = read_neighbour_table(table, address_change.table_before);
  }
  if (unread) {
    std::fprintf(stderr, "%s: %s: %s\n", program, device.c_str(), unread.text.c_str());
    return unread.kind == TableError::Kind::kNoDevice ? RoundEnd::kNoDevice : RoundEnd::kUnread;
  }
  changes.begin();
  address_change.made = true;
  memory.progressed = true;
  std::size_t put_back = others.size();  // what a dry run would put back
  if (!settings.dry_run) {
    const TableError error = set_device_address(table, own.address);
    // Even a refusal may come after the link went down and up again, which flushes too.
    put_back = error.kind == TableError::Kind::kNoDevice
                   ? 0
                   : put_back_others(program, settings.device, table, others);
    if (error) {
      address_change.made = false;
      if (error.kind == TableError::Kind::kNoDevice) {
        std::fprintf(stderr, "%s: %s went away\n", program, device.c_str());
        return RoundEnd::kNoDevice;
      }
      std::fprintf(stderr, "%s: cannot give %s the address %s: %s%s\n", program, device.c_str(),
                   format_hardware_address(own.address).data(), error.text.c_str(),
                   error.kind == TableError::Kind::kNoPermission ? " (run as root)" : "");
      if (error.kind == TableError::Kind::kNoPermission) {
        return RoundEnd::kNotPermitted;
      }
      memory.refused = attempt;
      return RoundEnd::kFailures;
    }
  }
  memory.refused.reset();
  say(own_address_line(settings, own.address, put_back));
  // An entry of another's that could not go back is lost: said, and a failure.
  return put_back == others.size() ? RoundEnd::kDone : RoundEnd::kFailures;
}

// Says why the table cannot be opened, but for what a watch says its own way; returns how the
// round ends.
RoundEnd unopened(const char* program, const ApplySettings& settings, const TableError& error,
                  RoundMemory& memory) {
  const bool waited_for = settings.watch && (error.kind == TableError::Kind::kNoDevice ||
                                             error.kind == TableError::Kind::kUnusable);
  if (!waited_for) {
    say_unopened(program, settings.device, error);
  }
  switch (error.kind) {
    case TableError::Kind::kNoDevice:
      return RoundEnd::kNoDevice;
    case TableError::Kind::kUnusable:
      memory.unusable = error.text;
      return RoundEnd::kUnusable;
    default:
      return RoundEnd::kUnread;
  }
}

}  // namespace

RoundEnd apply_round(const char* program, const ApplySettings& settings, const StationList& list,
                     bool quiet, int& device_index, RoundMemory& memory) {
  const std::string device = quoted_file_name(settings.device);
  memory.progressed = false;
  OpenTable table;
  if (const TableError error = table.open(settings.device)) {
    memory.changed = false;
    return unopened(program, settings, error, memory);
  }
  device_index = neighbour_table_device_index(table.get());
  ChangesTold changes(memory);
  OwnStation own;
  AddressChange address_change;
  // --delete leaves the device's own address alone.
  RoundEnd end = settings.mode == TableMode::kApply
                     ? keep_own_address(program, settings, list, table.get(), memory, changes, own,
                                        address_change)
                     : RoundEnd::kDone;
  if (end == RoundEnd::kNoDevice || end == RoundEnd::kNotPermitted || end == RoundEnd::kUnread) {
    return end;
  }
  std::vector<NeighbourEntry> entries;
  // A new address flushed the device's entries: a dry run plans against the table as the
  // kernel would leave it, empty.
  if (!(address_change.made && settings.dry_run)) {
    if (const TableError error = read_neighbour_table(table.get(), entries)) {
      std::fprintf(stderr, "%s: %s: %s\n", program, device.c_str(), error.text.c_str());
      return error.kind == TableError::Kind::kNoDevice ? RoundEnd::kNoDevice : RoundEnd::kUnread;
    }
  }
  TablePlan plan = plan_table_changes(list, entries, settings.mode, settings.prune, own.own_lines);
  if (address_change.made) {
    // An entry of ours for the device's own line went with the flush: it is said as removed,
    // first, as a round that found it without the flush would remove it.
    TablePlan before =
        plan_table_changes(list, address_change.table_before, settings.mode, false, own.own_lines);
    std::erase_if(before.changes,
                  [](const TableChange& change) { return change.kind != ChangeKind::kRemove; });
    plan.changes.insert(plan.changes.begin(), before.changes.begin(), before.changes.end());
  }
  if (!plan.changes.empty()) {
    changes.begin();
  } else {
    memory.failed.clear();  // nothing stays wrong
  }
  if (!quiet || memory.changed) {
    const RoundEnd changes_end =
        make_changes(program, settings, table.get(), list, own.own_lines, plan, quiet, memory);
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
  if (!settings.dry_run && !lock_device_table(program, settings.device, lock)) {
    return 1;
  }
  int device_index = 0;
  RoundMemory memory;
  const RoundEnd end = apply_round(program, settings, list, false, device_index, memory);
  release_device_lock(lock);
  const int status = finish_output(program);
  return end == RoundEnd::kDone ? status : 1;
}

int export_table(const char* program, const char* device) {
  OpenTable table;
  std::vector<NeighbourEntry> entries;
  std::vector<std::uint32_t> device_addresses;
  TableError error = table.open(device);
  if (!error) {
    error = read_neighbour_table(table.get(), entries);
  }
  if (!error) {
    error = read_device_ipv4_addresses(table.get(), device_addresses);
  }
  if (error) {
    say_unopened(program, device, error);
    return 1;
  }
  // The device's own station is a line of the list too: its address beside each of its IPv4
  // addresses, first, so that an entry of the table for one of them gives no second line.
  const HardwareAddress own_address = neighbour_table_device_address(table.get());
  std::vector<NeighbourEntry> own_entries;
  for (const std::uint32_t address : device_addresses) {
    own_entries.push_back({address, own_address, true, kPermanentState, false});
  }
  entries.insert(entries.begin(), own_entries.begin(), own_entries.end());
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const NeighbourEntry& a, const NeighbourEntry& b) { return a.ip_address < b.ip_address; });
  std::string out;
  const NeighbourEntry* written = nullptr;
  for (const NeighbourEntry& entry : entries) {
    if (written != nullptr && written->ip_address == entry.ip_address) {
      continue;
    }
    Station station;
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
    append_ipv4(entry.ip_address, out);
    out += '\n';
    written = &entry;
  }
  write_output(out.data(), out.size());
  return finish_output(program);
}

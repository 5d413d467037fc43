#include "batch/table/apply.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "batch/table/device_lock.h"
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

const char* change_verb(ChangeKind kind) {
  return kind == ChangeKind::kAdd ? "add" : kind == ChangeKind::kReplace ? "replace" : "remove";
}

// "add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2", and a replacement with what it was:
// "replace 44.131.91.3 9c:60:37:2e:5a:5a (was 9c:60:37:2e:5a:58 STALE) G4XYZ port 3".
std::string change_line(const TableChange& change) {
  std::string line = change_verb(change.kind);
  line += ' ';
  append_ipv4(change.ip_address, line);
  line += ' ';
  append_hardware_address(change.hardware_address, AddressStyle::kColons, line);
  if (change.kind == ChangeKind::kReplace) {
    const NeighbourEntry& was = change.was;
    line += " (was ";
    if (was.has_hardware_address) {
      append_hardware_address(was.hardware_address, AddressStyle::kColons, line);
      if (was.state != kPermanentState) {
        line += ' ';
      }
    }
    if (was.state != kPermanentState || !was.has_hardware_address) {
      line += state_name(was.state);
    }
    line += ')';
  }
  std::string station;
  if (append_station_of(change.hardware_address, station)) {
    line += ' ' + station;
  }
  return line + '\n';
}

bool by_address(const FailedChange& a, const FailedChange& b) {
  return a.ip_address < b.ip_address || (a.ip_address == b.ip_address && a.kind < b.kind);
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

// "radio0 cannot hold these entries (no ARP)", or "radio0: no such network device".
void say_unopened(const DeviceReport& report, const TableError& error) {
  if (error.kind == TableError::Kind::kUnusable) {
    report.subject_error("cannot hold these entries (" + error.text + ")");
  } else {
    report.error(error.text);
  }
}

// How a round ends when the table cannot be read.
RoundEnd unread_end(const TableError& error) {
  return error.kind == TableError::Kind::kNoDevice ? RoundEnd::kNoDevice : RoundEnd::kUnread;
}

}  // namespace

struct ApplyRound::ChangeCounts {
  std::size_t added = 0;
  std::size_t replaced = 0;
  std::size_t removed = 0;
  std::size_t failed = 0;

  void count(ChangeKind kind) {
    ++(kind == ChangeKind::kAdd ? added : kind == ChangeKind::kReplace ? replaced : removed);
  }

  // "1 added, 0 replaced, 2 removed, 17 unchanged", or in a dry run "1 to add, ...".
  std::string summary(const ApplySettings& settings, const TablePlan& plan) const {
    std::string line;
    if (settings.dry_run) {
      line = std::to_string(added) + " to add, " + std::to_string(replaced) + " to replace, " +
             std::to_string(removed) + " to remove, ";
    } else {
      line = std::to_string(added) + " added, " + std::to_string(replaced) + " replaced, " +
             std::to_string(removed) + " removed, ";
    }
    line += std::to_string(plan.unchanged) + " unchanged";
    if (settings.mode == TableMode::kDelete) {
      line += ", " + std::to_string(plan.not_there) + " not there";
    }
    if (failed > 0) {
      line += ", " + std::to_string(failed) + " failed";
    }
    return line;
  }
};

ApplyRound::ApplyRound(const char* program, const ApplySettings& settings, StationList list)
    : report_(program, settings.device), settings_(settings), list_(std::move(list)) {}

bool ApplyRound::may_take(const StationList& list) const {
  if (!settings_.prune || !list.entries.empty()) {
    return true;
  }
  report_.error("the list is empty; --prune would remove every station entry");
  return false;
}

void ApplyRound::take_list(StationList list) {
  list_ = std::move(list);
  failed_.clear();
  own_fault_said_.clear();
  refused_.reset();
}

RoundEnd ApplyRound::run(bool quiet) {
  progressed_ = false;
  changed_ = false;
  const RoundEnd end = open_round(quiet);
  table_.reset();
  table_before_.clear();
  if (changed_ && events_ != nullptr) {
    hear_neighbour_events(events_, true);
  }
  return end;
}

// The round's changes begin: the watch's events leave them out until the round ends.
void ApplyRound::begin_changes() {
  if (!changed_ && events_ != nullptr) {
    hear_neighbour_events(events_, false);
  }
  changed_ = true;
}

RoundEnd ApplyRound::open_round(bool quiet) {
  device_index_ = 0;
  if (const TableError error = open_neighbour_table(settings_.device, table_)) {
    return unopened(error);
  }
  device_index_ = neighbour_table_device_index(table_.get());
  own_ = {};
  address_changed_ = false;
  // --delete leaves the device's own address alone.
  RoundEnd end = settings_.mode == TableMode::kApply ? keep_own_address() : RoundEnd::kDone;
  if (end == RoundEnd::kNoDevice || end == RoundEnd::kNotPermitted || end == RoundEnd::kUnread) {
    return end;
  }
  std::vector<NeighbourEntry> entries;
  // A new address flushed the device's entries: a dry run plans against the table as the
  // kernel would leave it, empty.
  if (!(address_changed_ && settings_.dry_run)) {
    if (const TableError error = read_neighbour_table(table_.get(), entries)) {
      report_.error(error.text);
      return unread_end(error);
    }
  }
  TablePlan plan = plan_changes(entries);
  if (address_changed_) {
    // An entry of ours for the device's own line went with the flush: it is said as removed,
    // first, as a round that found it without the flush would remove it.
    TablePlan before =
        plan_table_changes(list_, table_before_, settings_.mode, false, own_.own_lines);
    std::erase_if(before.changes,
                  [](const TableChange& change) { return change.kind != ChangeKind::kRemove; });
    plan.changes.insert(plan.changes.begin(), before.changes.begin(), before.changes.end());
  }
  if (!plan.changes.empty()) {
    begin_changes();
  } else {
    failed_.clear();  // nothing stays wrong
  }
  if (!quiet || changed_) {
    const RoundEnd changes_end = make_changes(plan, quiet);
    end = changes_end != RoundEnd::kDone ? changes_end : end;
  }
  return end;
}

// Says why the table cannot be opened, but for what a watch says its own way.
RoundEnd ApplyRound::unopened(const TableError& error) {
  const bool waited_for = settings_.watch && (error.kind == TableError::Kind::kNoDevice ||
                                              error.kind == TableError::Kind::kUnusable);
  if (!waited_for) {
    say_unopened(report_, error);
  }
  switch (error.kind) {
    case TableError::Kind::kNoDevice:
      return RoundEnd::kNoDevice;
    case TableError::Kind::kUnusable:
      unusable_ = error.text;
      return RoundEnd::kUnusable;
    default:
      return RoundEnd::kUnread;
  }
}

TablePlan ApplyRound::plan_changes(const std::vector<NeighbourEntry>& entries) const {
  return plan_table_changes(list_, entries, settings_.mode, settings_.prune, own_.own_lines);
}

// Says what the round has to say of the device's own station, once for as long as it stays.
void ApplyRound::say_of_own_station(const std::string& text) {
  if (own_fault_said_ != text) {
    if (!text.empty()) {
      report_.note(text);
      progressed_ = true;
    }
    own_fault_said_ = text;
  }
}

// The device's own station worked out, and its address given to the device where it has
// another. Returns kDone, or how the round ends; `own_` gets the lines that are the device's.
RoundEnd ApplyRound::keep_own_address() {
  std::vector<std::uint32_t> device_addresses;
  if (const TableError error = read_device_ipv4_addresses(table_.get(), device_addresses)) {
    report_.error("cannot read the device's addresses: " + error.text);
    return RoundEnd::kUnread;
  }
  // A device made again (a modem program restarted) is the station it was at once, before
  // its IPv4 address comes back.
  std::optional<HardwareAddress> named = settings_.station;
  if (!named.has_value() && device_addresses.empty()) {
    named = last_own_;
  }
  own_ = find_own_station(list_, device_addresses, named);
  const HardwareAddress current = neighbour_table_device_address(table_.get());
  switch (own_.outcome) {
    case OwnStation::Outcome::kNone:
      say_of_own_station("");
      return RoundEnd::kDone;
    case OwnStation::Outcome::kUnlisted:
      last_own_.reset();
      say_of_own_station(own_station_note(list_, own_, settings_.device, current));
      return RoundEnd::kDone;
    case OwnStation::Outcome::kTwoStations:
    case OwnStation::Outcome::kGroupAddress:
      say_of_own_station(own_station_fault(list_, own_, settings_.device));
      return RoundEnd::kFailures;
    case OwnStation::Outcome::kFound:
      break;
  }
  last_own_ = own_.address;
  say_of_own_station(own_station_note(list_, own_, settings_.device, current));
  return current == own_.address ? RoundEnd::kDone : give_own_address(current);
}

// Gives the device its station's address; the change flushes its tables, so that the entries
// of others go back as they were.
RoundEnd ApplyRound::give_own_address(const HardwareAddress& current) {
  const RefusedAddress attempt{own_.address, device_index_, current};
  if (refused_ == attempt) {
    return RoundEnd::kFailures;  // refused already, and nothing of the device changed since
  }
  // The tables as they stand cost two dumps, made only when the address is to change.
  std::vector<OthersEntry> others;
  TableError unread = read_others_entries(table_.get(), others);
  if (!unread) {
    unread = read_neighbour_table(table_.get(), table_before_);
  }
  if (unread) {
    report_.error(unread.text);
    return unread_end(unread);
  }
  begin_changes();
  address_changed_ = true;
  progressed_ = true;
  std::size_t put_back = others.size();  // what a dry run would put back
  if (!settings_.dry_run) {
    const TableError error = set_device_address(table_.get(), own_.address);
    // Even a refusal may come after the link went down and up again, which flushes too.
    put_back = error.kind == TableError::Kind::kNoDevice ? 0 : put_back_others(others);
    if (error) {
      address_changed_ = false;
      if (error.kind == TableError::Kind::kNoDevice) {
        report_.subject_error("went away");
        return RoundEnd::kNoDevice;
      }
      const bool not_permitted = error.kind == TableError::Kind::kNoPermission;
      report_.message("cannot give " + report_.device() + " the address " +
                      format_hardware_address(own_.address).data() + ": " + error.text +
                      (not_permitted ? " (run as root)" : ""));
      if (not_permitted) {
        return RoundEnd::kNotPermitted;
      }
      refused_ = attempt;
      return RoundEnd::kFailures;
    }
  }
  refused_.reset();
  std::string line = std::string("own address ") + format_hardware_address(own_.address).data();
  std::string station;
  if (append_station_of(own_.address, station)) {
    line += " (" + station + ')';
  }
  if (put_back > 0) {
    line += "; " + counted(put_back, "entry", "entries") + " of others " +
            (settings_.dry_run ? "to put back" : "put back");
  }
  report_.line(line);
  // An entry of another's that could not go back is lost: said, and a failure.
  return put_back == others.size() ? RoundEnd::kDone : RoundEnd::kFailures;
}

// Says each that could not go back; returns how many did.
std::size_t ApplyRound::put_back_others(const std::vector<OthersEntry>& others) {
  std::size_t put_back = 0;
  for (const OthersEntry& entry : others) {
    if (const TableError error = put_back_entry(table_.get(), entry)) {
      report_.message("cannot put back " + entry.address + " on " + report_.device() + ": " +
                      error.text);
    } else {
      ++put_back;
    }
  }
  return put_back;
}

// Whether the round before failed this change the same way: then it is not said again.
bool ApplyRound::failed_before(const FailedChange& failure) const {
  const auto found = std::lower_bound(failed_.begin(), failed_.end(), failure, by_address);
  return found != failed_.end() && *found == failure;
}

// Makes the plan's changes, each said as it is made.
RoundEnd ApplyRound::make_changes(const TablePlan& plan, bool quiet) {
  ChangeCounts counts;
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
      report_.error("stopped; " + counted(plan.changes.size() - i, "change", "changes") +
                    " not made");
      progressed_ = true;
      end = RoundEnd::kStopped;
      break;
    }
    if (!settings_.dry_run) {
      const TableError error = change_neighbour_entry(table_.get(), change);
      if (error.kind == TableError::Kind::kNoDevice) {
        // Every change left would fail alike: said once, and the round ends here.
        report_.subject_error("went away; " +
                              counted(plan.changes.size() - i, "change", "changes") + " not made");
        progressed_ = true;
        return RoundEnd::kNoDevice;
      }
      if (error.kind == TableError::Kind::kNoPermission) {
        report_.message("cannot change the neighbour table of " + report_.device() + ": " +
                        error.text + " (run as root)");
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
    progressed_ = true;
    counts.count(change.kind);
    report_.text(change_line(change));
  }
  const RoundEnd refused_end = settle_refused(plan, refused, failures, counts);
  end = end == RoundEnd::kDone ? refused_end : end;
  // A quiet round in which only what failed before failed again has nothing new to say.
  if (!quiet || progressed_) {
    const std::string summary = counts.summary(settings_, plan);
    if (settings_.dry_run) {
      report_.subject_line("(dry run): " + summary);
    } else {
      report_.line(summary);
    }
  }
  flush_output();
  return end;
}

// A change the kernel refused is checked against the table read again: one that another
// process made meanwhile (an entry it removed first, or put there as the list has it) is done,
// not failed. The others are failures, each said unless it failed so in the round before.
RoundEnd ApplyRound::settle_refused(const TablePlan& plan, const std::vector<std::size_t>& refused,
                                    const std::vector<FailedChange>& failures,
                                    ChangeCounts& counts) {
  std::vector<FailedChange> failed;
  RoundEnd end = RoundEnd::kDone;
  if (refused.empty()) {
    failed_ = std::move(failed);
    return end;
  }
  std::vector<NeighbourEntry> entries;
  const TableError unread = read_neighbour_table(table_.get(), entries);
  std::vector<std::uint32_t> still;
  if (!unread) {
    still = addresses_to_change(plan_changes(entries));
  }
  for (std::size_t k = 0; k < refused.size(); ++k) {
    const TableChange& change = plan.changes[refused[k]];
    if (!unread && !std::binary_search(still.begin(), still.end(), change.ip_address)) {
      progressed_ = true;
      counts.count(change.kind);
      report_.text(change_line(change));
      continue;
    }
    ++counts.failed;
    end = RoundEnd::kFailures;
    if (!failed_before(failures[k])) {
      progressed_ = true;
      std::string ip;
      append_ipv4(change.ip_address, ip);
      report_.message(std::string("cannot ") + change_verb(change.kind) + ' ' + ip + " on " +
                      report_.device() + ": " + failures[k].reason);
    }
    failed.push_back(failures[k]);
  }
  std::sort(failed.begin(), failed.end(), by_address);
  failed_ = std::move(failed);
  return end;
}

bool lock_device_table(const DeviceReport& report, DeviceLock& lock) {
  LockHolder holder;
  std::string error;
  if (take_device_lock(report.device_name(), lock, holder, error)) {
    return true;
  }
  // The kernel keeps a command's first 15 bytes.
  const std::string ours = std::string(report.program()).substr(0, 15);
  if (!error.empty()) {
    report.error("cannot lock the device's table: " + error);
  } else if (holder.command == ours) {  // a command is read only of a process found
    report.subject_error(std::string("is being changed by another ") + report.program() +
                         " (process " + std::to_string(holder.process) + ")");
  } else {
    report.message("the lock " + quoted_file_name(device_lock_name(report.device_name()).c_str()) +
                   " is held by " +
                   (holder.process > 0 ? "process " + std::to_string(holder.process) + " (" +
                                             quoted_file_name(holder.command.c_str()) + ")"
                                       : std::string("another process")));
  }
  return false;
}

int apply_to_table(const char* program, const ApplySettings& settings, StationList list) {
  ApplyRound round(program, settings, std::move(list));
  if (!round.may_take(round.list())) {
    return 1;
  }
  // A lost report still lets every change be made; the loss is said at the end.
  survive_broken_pipe();
  DeviceLock lock;
  if (!settings.dry_run && !lock_device_table(round.report(), lock)) {
    return 1;
  }
  const RoundEnd end = round.run(false);
  release_device_lock(lock);
  const int status = finish_output(program);
  return end == RoundEnd::kDone ? status : 1;
}

int export_table(const char* program, const char* device) {
  const DeviceReport report(program, device);
  OpenedTable table;
  std::vector<NeighbourEntry> entries;
  std::vector<std::uint32_t> device_addresses;
  TableError error = open_neighbour_table(device, table);
  if (!error) {
    error = read_neighbour_table(table.get(), entries);
  }
  if (!error) {
    error = read_device_ipv4_addresses(table.get(), device_addresses);
  }
  if (error) {
    say_unopened(report, error);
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

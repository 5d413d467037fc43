#include "batch/apply.h"

#include <cstdio>
#include <string>

#include "batch/ipv4_address.h"
#include "batch/neighbour_table.h"
#include "cli/output.h"
#include "encoding/address_text.h"
#include "encoding/station_text.h"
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

std::string change_line(const TableChange& change) {
  std::string line = change_verb(change.kind);
  line += ' ';
  append_ip(change.ip_address, line);
  line += ' ';
  line += format_hardware_address(change.hardware_address).data();
  if (change.kind == ChangeKind::kReplace) {
    const NeighbourEntry& was = *change.was;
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
  std::size_t done[3] = {0, 0, 0};  // by ChangeKind
  std::size_t failed = 0;
};

std::string summary(const char* device, const TablePlan& plan, const Counts& counts,
                    const ApplySettings& settings) {
  std::string line = quoted_file_name(device);
  if (settings.dry_run) {
    line += " (dry run): " + std::to_string(counts.done[0]) + " to add, " +
            std::to_string(counts.done[1]) + " to replace, " + std::to_string(counts.done[2]) +
            " to remove, ";
  } else {
    line += ": " + std::to_string(counts.done[0]) + " added, " + std::to_string(counts.done[1]) +
            " replaced, " + std::to_string(counts.done[2]) + " removed, ";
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

}  // namespace

int apply_to_table(const char* program, const ApplySettings& settings, const StationList& list) {
  const std::string device = quoted_file_name(settings.device);
  std::string error;
  NeighbourTable* const table = open_neighbour_table(settings.device, error);
  std::vector<NeighbourEntry> entries;
  if (table == nullptr || !read_neighbour_table(table, entries, error)) {
    std::fprintf(stderr, "%s: %s: %s\n", program, device.c_str(), error.c_str());
    if (table != nullptr) {
      close_neighbour_table(table);
    }
    return 1;
  }
  const TablePlan plan = plan_table_changes(list, entries, settings.mode, settings.prune);

  Counts counts;
  bool permitted = true;
  for (const TableChange& change : plan.changes) {
    if (!permitted) {
      ++counts.failed;
      continue;
    }
    if (!settings.dry_run) {
      bool no_permission = false;
      const std::string reason = change_neighbour_entry(table, change, no_permission);
      if (no_permission) {
        // Every other change would be refused alike: said once.
        std::fprintf(stderr, "%s: cannot change the neighbour table of %s: %s (run as root)\n",
                     program, device.c_str(), reason.c_str());
        permitted = false;
        ++counts.failed;
        continue;
      }
      if (!reason.empty()) {
        std::string ip;
        append_ip(change.ip_address, ip);
        std::fprintf(stderr, "%s: cannot %s %s on %s: %s\n", program, change_verb(change.kind),
                     ip.c_str(), device.c_str(), reason.c_str());
        ++counts.failed;
        continue;
      }
    }
    ++counts.done[static_cast<int>(change.kind)];
    const std::string line = change_line(change);
    write_output(line.data(), line.size());
  }
  close_neighbour_table(table);
  const std::string last = summary(settings.device, plan, counts, settings);
  write_output(last.data(), last.size());
  const int status = finish_output(program);
  return counts.failed > 0 ? 1 : status;
}

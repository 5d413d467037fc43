#pragma once

#include "batch/station_list.h"
#include "batch/table_plan.h"

// --apply: makes a device's IPv4 neighbour table match a checked list. The table is read, the
// changes are worked out (table_plan.h), then made one by one, each said on standard output as
// it is made:
//   add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
//   replace 44.131.91.3 9c:60:37:2e:5a:5a (was 9c:60:37:2e:5a:58) G4XYZ port 3
//   remove 44.131.91.9 9c:60:37:2e:5a:68 K1ABC port 1
// and last "radio0: 1 added, 1 replaced, 1 removed, 17 unchanged". A dry run says the same
// changes and makes none. Failures go to standard error, naming the device or the entry.
struct ApplySettings {
  const char* device;
  TableMode mode = TableMode::kApply;
  bool prune = false;
  bool dry_run = false;
};

// Returns the exit status: 0, or 1 when the table could not be read or any change failed.
int apply_to_table(const char* program, const ApplySettings& settings, const StationList& list);

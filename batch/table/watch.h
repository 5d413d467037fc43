#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/table/apply.h"
#include "list/station_list.h"

// --apply --watch: the list applied, then the device's table kept equal to it for as long as
// the process runs, as a service does. It listens to rtnetlink's link and neighbour events:
// when the device appears (perhaps made again with another index), comes up, or an entry of
// its table changes, or events were lost, the table is read again and only the difference is
// applied, each change said as --apply says it, with a summary for each round that changes
// something. A device that is not there is waited for ("waiting for radio0", once). SIGHUP
// reads the lists again, all or nothing: a wrong list is reported and the list in force stays.
// SIGTERM and SIGINT end it. Nothing polls: it sleeps until an event or a signal comes. The
// device's lock is held for the whole run.

// Reads the lists into `list`; false, with every fault reported, when one is wrong.
using ListLoader = std::function<bool(StationList& list)>;

// `files` are the lists' files, which it follows: a change of one (written and closed, renamed
// into place, deleted) reads the lists again as SIGHUP does, once the changes settle.
// Returns the exit status: 0 when a signal ended it, 1 when it could not go on.
int watch_table(const char* program, const ApplySettings& settings, StationList list,
                const ListLoader& load, const std::vector<std::string>& files);

#include "batch/table/stop_request.h"
#include "batch/table/watch.h"

// Windows has neither rtnetlink nor signalfd; --watch is refused before it gets here.
int watch_table(const char*, const ApplySettings&, StationList, const ListLoader&,
                const std::vector<std::string>&) {
  return 1;
}

bool stop_requested() { return false; }

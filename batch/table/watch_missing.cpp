#include "batch/table/watch.h"

// Windows has neither rtnetlink nor signalfd; --watch is refused before it gets here.
int watch_table(const char*, const ApplySettings&, StationList, ListLoader, void*) { return 1; }

#pragma once

// Whether the program has been told to end: SIGTERM or SIGINT waiting, under a watch that takes
// its signals through a descriptor. A long round stops between its changes for it, so that a
// service manager's stop is never held up by a round of many thousand changes.
bool stop_requested();

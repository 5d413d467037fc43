#pragma once

#include <cstddef>
#include <string>

#include "encoding/hardware_address.h"

// Room for the longest station text, "ABCDEF-15 port 16", and for the byte past a number that
// writing one may use.
constexpr std::size_t kStationTextCapacity = 24;

// Writes a station as an operator names it: the callsign, then "-SSID" when the SSID is not 0,
// then " port " and the port counted from 1, as in "ABCDEF-15 port 16" or "X1Y port 2"; the
// broadcast is "QST (broadcast)". Returns the length; nothing is terminated.
std::size_t write_station_text(const Station& station, char* text);

// The same, appended to `out`.
void append_station_text(const Station& station, std::string& out);

// The station behind a hardware address, appended to `out` as write_station_text words it;
// false, with nothing appended, for an address that is no station's.
bool append_station_of(const HardwareAddress& address, std::string& out);

// The same station as the JSON member the lookup adds beside its address:
//   "station": {"callsign": "N0CALL", "ssid": 7, "port": 2}
//   "station": {"callsign": "QST", "broadcast": true}
// Appended to `member`.
void append_station_member(const Station& station, std::string& member);

#pragma once

#include <cstdint>
#include <vector>

#include "batch/list/station_entries.h"
#include "encoding/hardware_address.h"

// The stations (a callsign with its SSID) that a list has on more than one radio port, so that
// a name can tell them apart: an open-addressed set of the stations' addresses with their port
// bits cleared, each slot with the ports seen, at most three quarters full (11 to 21 bytes a
// station). Each station costs one probe, whatever the list's size.
class StationPorts {
 public:
  explicit StationPorts(const StationEntries& entries);
  bool on_several_ports(const HardwareAddress& address) const;

 private:
  std::size_t probe(std::uint64_t station) const;
  // The address without its port bits in the high 48 bits, the ports seen in the low 16; 0 for
  // a free slot (a station has a port).
  std::vector<std::uint64_t> slots_;
};

#pragma once

#include <cstdint>
#include <vector>

#include "encoding/hardware_address.h"
#include "list/station_entries.h"

// The stations (a callsign with its SSID) that a list has on more than one radio port, so that
// a name can tell them apart: an open-addressed set of the first line of each station, keyed by
// its address with the port bits cleared, at most three quarters full, in slots of four bytes
// (5.3 to 10.7 bytes a station, as the list's own index by IP address). Each station costs one
// probe, whatever the list's size.
class StationPorts {
 public:
  explicit StationPorts(const StationEntries& entries);
  bool on_several_ports(const HardwareAddress& address) const;

 private:
  // The slot of `station` (an address without its port bits), or the free slot where its
  // probe ends.
  std::size_t probe(std::uint64_t station) const;

  const StationEntries& entries_;
  // The number of a station's first line + 1, shifted left by one, with bit 0 set once a line
  // of another port comes; 0 for a free slot.
  std::vector<std::uint32_t> slots_;
};

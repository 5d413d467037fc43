#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"

// The hardware addresses of a net's lists (--list): with them the lookup names exactly these
// stations, tactical names and all, and no other address. An open-addressed hash set of the
// addresses, at most half full, so that a table's address costs one or two looks.
class ListedStations {
 public:
  void add(const HardwareAddress& address);
  bool contains(const HardwareAddress& address) const;

 private:
  std::vector<std::uint64_t> slots_;  // an address's 48 bits + 1, or 0 for a free slot
  std::size_t count_ = 0;             // for the load alone
};

// Which addresses the lookup names: the lists' stations where there are lists; else those of an
// amateur callsign's shape, or every one the encoding can make.
struct StationNaming {
  bool every_decodable = false;
  const ListedStations* listed = nullptr;
};

// decode_named_station() as `naming` has it.
inline bool decode_station_as_named(const HardwareAddress& address, const StationNaming& naming,
                                    Station& station) {
  if (naming.listed != nullptr) {
    return naming.listed->contains(address) && decode_hardware_address(address, station);
  }
  return decode_named_station(address, naming.every_decodable, station);
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoding/hardware_address.h"
#include "encoding/station_rule.h"
#include "lookup/half_full_table.h"

// A pairing of a net's lists: they give `ip` to the station `address`.
struct ListedPairing {
  std::uint32_t ip;
  HardwareAddress address;
};

// The hardware addresses of a net's lists (--list): with them the lookup names exactly these
// stations, tactical names and all, and no other address; and the IPv4 address each line gives
// its station, so that a table's row that pairs them otherwise is told. Open-addressed hash
// tables, at most half full, so that a table's address costs one or two looks: one of the
// addresses, each with the first IP address its lines give it, and one of the IP addresses,
// each with its station.
class ListedStations {
 public:
  void add(const HardwareAddress& address, std::uint32_t ip);
  bool contains(const HardwareAddress& address) const;
  // What the lists give instead of a row that pairs `ip` with the listed station `address`:
  // the station they give `ip` to, where that is another; or, where they give `ip` to none,
  // the station with the first IP address they give it. Nothing where the lists agree.
  std::optional<ListedPairing> disagreement(std::uint32_t ip, const HardwareAddress& address) const;

 private:
  // An address's 48 bits + 1, with the first IP address the lists give it.
  HalfFullTable<std::uint64_t, std::uint32_t> stations_;
  // An IP address (never 0, which is no station's), with its station's address + 1.
  HalfFullTable<std::uint32_t, std::uint64_t> ips_;
};

// The note of a disagreement after a station's text, as the table forms write it:
// "; the list gives 44.0.0.3 to N0CALL-1 port 1", or "; the list gives it 44.0.0.1" where the
// lists give the station another address.
void append_disagreement(const HardwareAddress& station, const ListedPairing& listed,
                         std::string& out);

// The member beside a station's in JSON: "listed": {"ip": "44.0.0.3", "callsign": "N0CALL",
// "ssid": 1, "port": 1}.
void append_listed_member(const ListedPairing& listed, std::string& member);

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

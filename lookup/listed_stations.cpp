/*
 * Holds a net's lists as two hash tables that mirror each other: station address to the first IP
 * address given for it, and IP address to its station. Adding a line fills both. A table row is
 * judged by its IP address first, and the station's own entry is asked only when no list gives
 * that IP address. Station addresses are stored as their 48-bit value plus 1, and turned back
 * before they are written as text or JSON.
 */
#include "lookup/listed_stations.h"

#include "encoding/station_text.h"
#include "list/ipv4_address.h"

namespace {

std::uint64_t key_of(const HardwareAddress& address) {
  std::uint64_t key = 0;
  for (const std::uint8_t byte : address) {
    key = key << 8 | byte;
  }
  return key + 1;  // never 0, which marks a free slot
}

HardwareAddress address_of(std::uint64_t key) {
  HardwareAddress address;
  // Takes off the 1 that key_of() added. A free slot's 0 must not come here: it would wrap round
  // to ff:ff:ff:ff:ff:ff.
  --key;
  for (std::size_t i = address.size(); i-- > 0;) {
    address[i] = static_cast<std::uint8_t>(key);
    key >>= 8;
  }
  return address;
}

}  // namespace

void ListedStations::add(const HardwareAddress& address, std::uint32_t ip) {
  const std::uint64_t key = key_of(address);
  stations_.add(key, ip);
  ips_.add(ip, key);  // an address is given once: the first line's stands
}

bool ListedStations::contains(const HardwareAddress& address) const {
  return stations_.find(key_of(address)) != nullptr;
}

std::optional<ListedPairing> ListedStations::disagreement(std::uint32_t ip,
                                                          const HardwareAddress& address) const {
  const std::uint64_t key = key_of(address);
  // The IP address's owner settles the answer whenever there is one, even if the station is listed
  // elsewhere.
  if (const std::uint64_t* owner = ips_.find(ip)) {
    if (*owner == key) {
      return std::nullopt;
    }
    return ListedPairing{ip, address_of(*owner)};
  }
  if (const std::uint32_t* first_ip = stations_.find(key)) {
    return ListedPairing{*first_ip, address};
  }
  return std::nullopt;
}

void append_disagreement(const HardwareAddress& station, const ListedPairing& listed,
                         std::string& out) {
  out += "; the list gives ";
  if (listed.address == station) {
    out += "it ";
    append_ipv4(listed.ip, out);
    return;
  }
  append_ipv4(listed.ip, out);
  out += " to ";
  append_station_of(listed.address, out);
}

void append_listed_member(const ListedPairing& listed, std::string& member) {
  member += "\"listed\": {\"ip\": \"";
  append_ipv4(listed.ip, member);
  member += "\", ";
  Station owner;
  if (decode_hardware_address(listed.address, owner)) {
    // The station member's own words, after its key.
    std::string station;
    append_station_member(owner, station);
    // Drops all up to and including the opening brace, so that the owner's fields and closing
    // brace complete the object begun above.
    member.append(station, station.find('{') + 1);
  } else {
    member += '}';
  }
}

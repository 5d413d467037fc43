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

// Multiplicative hashing: the product's high bits depend on every bit of the address.
std::size_t slot_of(std::uint64_t key, std::size_t slot_count) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & (slot_count - 1);
}

std::size_t probe(const std::vector<std::uint64_t>& slots, std::uint64_t key) {
  std::size_t at = slot_of(key, slots.size());
  while (slots[at] != 0 && slots[at] != key) {
    at = (at + 1) & (slots.size() - 1);
  }
  return at;
}

std::size_t probe_ip(const std::vector<std::uint32_t>& ips, std::uint32_t ip) {
  std::size_t at = slot_of(ip, ips.size());
  while (ips[at] != 0 && ips[at] != ip) {
    at = (at + 1) & (ips.size() - 1);
  }
  return at;
}

HardwareAddress address_of(std::uint64_t key) {
  HardwareAddress address;
  --key;
  for (std::size_t i = address.size(); i-- > 0;) {
    address[i] = static_cast<std::uint8_t>(key);
    key >>= 8;
  }
  return address;
}

}  // namespace

void ListedStations::add(const HardwareAddress& address, std::uint32_t ip) {
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<std::uint64_t> grown(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    std::vector<std::uint32_t> grown_ips(grown.size(), 0);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i] != 0) {
        const std::size_t at = probe(grown, slots_[i]);
        grown[at] = slots_[i];
        grown_ips[at] = first_ip_[i];
      }
    }
    slots_.swap(grown);
    first_ip_.swap(grown_ips);
  }
  const std::uint64_t key = key_of(address);
  const std::size_t at = probe(slots_, key);
  if (slots_[at] == 0) {
    ++count_;
    slots_[at] = key;
    first_ip_[at] = ip;
  }
  if (2 * (ip_count_ + 1) > ips_.size()) {
    std::vector<std::uint32_t> grown(ips_.empty() ? 1024 : 2 * ips_.size(), 0);
    std::vector<std::uint64_t> grown_owners(grown.size(), 0);
    for (std::size_t i = 0; i < ips_.size(); ++i) {
      if (ips_[i] != 0) {
        const std::size_t place = probe_ip(grown, ips_[i]);
        grown[place] = ips_[i];
        grown_owners[place] = owners_[i];
      }
    }
    ips_.swap(grown);
    owners_.swap(grown_owners);
  }
  const std::size_t place = probe_ip(ips_, ip);
  if (ips_[place] == 0) {  // an address is given once: the first line's stands
    ++ip_count_;
    ips_[place] = ip;
    owners_[place] = key;
  }
}

bool ListedStations::contains(const HardwareAddress& address) const {
  return !slots_.empty() && slots_[probe(slots_, key_of(address))] != 0;
}

std::optional<ListedPairing> ListedStations::disagreement(std::uint32_t ip,
                                                          const HardwareAddress& address) const {
  const std::uint64_t key = key_of(address);
  if (!ips_.empty()) {
    const std::size_t place = probe_ip(ips_, ip);
    if (ips_[place] != 0) {
      if (owners_[place] == key) {
        return std::nullopt;
      }
      return ListedPairing{ip, address_of(owners_[place])};
    }
  }
  if (slots_.empty()) {
    return std::nullopt;
  }
  const std::size_t at = probe(slots_, key);
  if (slots_[at] == 0) {
    return std::nullopt;
  }
  return ListedPairing{first_ip_[at], address};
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
    member.append(station, station.find('{') + 1);
  } else {
    member += '}';
  }
}

/*
 * Turns a list of station entries into the commands or table lines of one chosen system. find_form
 * or default_form picks a row of kFormRows; write_form then runs that row's text before the list,
 * its writer for each entry and its text after the list. The writers append to FormOutput's one
 * string, which part_done hands on whenever it has grown to a piece. settings.device arrives as
 * the form's DeviceRule wrote it, so no writer escapes it. A lost output is kept in lost_ and
 * comes back from write_form as false.
 */
#include <string>
#include <string_view>

#include "batch/forms/form.h"
#include "batch/list/ipv4_address.h"
#include "encoding/address_text.h"
#include "encoding/station_text.h"

namespace {

// --- what each form writes of a station ---

void append_ip(const StationEntry& entry, std::string& out) { append_ipv4(entry.ip_address, out); }

// Written into a buffer of its own and appended at once: a station's line is a few appends.
void append_address(const HardwareAddress& address, AddressStyle style, std::string& out) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  const char* const digits = style == AddressStyle::kUpperColons ? kUpper : kLower;
  const bool dotted = style == AddressStyle::kDottedWords;
  const char separator = dotted ? '.' : style == AddressStyle::kHyphens ? '-' : ':';
  char text[kAddressTextLength];
  char* at = text;
  for (std::size_t i = 0; i < address.size(); ++i) {
    // Dotted words take a separator before every second byte, so bytes 2 and 4 of six:
    // 9c60.372e.5a58 is 14 characters. The other styles take one before each byte but the first,
    // 17 characters.
    if (i > 0 && (!dotted || i % 2 == 0)) {
      *at++ = separator;
    }
    *at++ = digits[address[i] >> 4];
    *at++ = digits[address[i] & 0xF];
  }
  out.append(text, static_cast<std::size_t>(at - text));
}

// The style comes from the settings, not from the form's row, as --hyphens may have replaced it.
void append_address(const FormSettings& settings, const StationEntry& entry, std::string& out) {
  append_address(entry.hardware_address, settings.address, out);
}

// The hardware address after `before` where entries are added; a removal names none.
void append_address_if_adding(const FormSettings& settings, const StationEntry& entry,
                              std::string_view before, std::string& out) {
  // `before` carries its own blanks and keyword, so a removal leaves no stray separator behind.
  if (!settings.delete_entries) {
    out += before;
    append_address(settings, entry, out);
  }
}

// The station as an operator names it: "N0CALL-7 port 2", "QST (broadcast)".
void append_station_text(const StationEntry& entry, std::string& out) {
  // An address that does not decode to a station appends nothing: the caller's line still stands,
  // with an empty remark.
  Station station;
  if (decode_hardware_address(entry.hardware_address, station)) {
    char text[kStationTextCapacity];
    out.append(text, write_station_text(station, text));
  }
}

// The callsign with its SSID, "N0CALL-7", as node programs name a station; "QST" for the
// broadcast.
void append_callsign(const StationEntry& entry, std::string& out) {
  Station station;
  if (decode_hardware_address(entry.hardware_address, station)) {
    out.append(station.callsign, station.callsign_length);
    // SSID 0 is written as the bare callsign: "N0CALL", not "N0CALL-0".
    if (station.ssid != 0) {
      out += '-';
      out += std::to_string(station.ssid);
    }
  }
}

// A name for the entry that is unique in any list, as an IP address is given once: the same
// name every time the list is written, and the same entry replaced when a station moves to
// that address. Letters, digits and '_', a UCI identifier and a shell variable's name alike:
// "station_44_131_91_2".
void append_entry_name(const StationEntry& entry, std::string& out) {
  out += "station_";
  // `out` already holds the lines of earlier entries, so only the dots from here on become '_';
  // those in the text before must stay.
  const std::size_t start = out.size();
  append_ip(entry, out);
  for (std::size_t i = start; i < out.size(); ++i) {
    out[i] = out[i] == '.' ? '_' : out[i];
  }
}

void arp_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += s.delete_entries ? "ARP -d " : "ARP -s ";
  append_ip(entry, out);
  append_address_if_adding(s, entry, " ", out);
  if (s.interface_address != nullptr) {
    out += ' ';
    out += s.interface_address;
  }
  out += '\n';
}

void ip_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += s.delete_entries ? "ip neigh del " : "ip neigh replace ";
  append_ip(entry, out);
  append_address_if_adding(s, entry, " lladdr ", out);
  out += " dev ";
  out += s.device;
  out += s.delete_entries ? "\n" : " nud permanent\n";
}

// A failing "neigh del" ends the whole batch, even with -force: a flush of nothing is none.
void ip_batch_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += s.delete_entries ? "neigh flush to " : "neigh replace ";
  append_ip(entry, out);
  append_address_if_adding(s, entry, " lladdr ", out);
  out += " dev ";
  out += s.device;
  // Also needed for a removal: a flush passes over permanent entries unless that state is asked
  // for. What follows '#' is a remark to ip -batch, which is why the device name may hold no '#'.
  out += " nud permanent # ";
  append_station_text(entry, out);
  out += '\n';
}

// "set" adds the entry, or changes the one there: the file can run again.
void netsh_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += s.delete_entries ? "netsh interface ipv4 delete neighbors "
                          : "netsh interface ipv4 set neighbors ";
  out += s.device;
  out += ' ';
  append_ip(entry, out);
  append_address_if_adding(s, entry, " ", out);
  out += '\n';
}

// New-NetNeighbor fails where an entry is there already: whatever is there goes first, so
// that the script can run again, and after a station has moved.
void powershell_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += "Remove-NetNeighbor -InterfaceAlias ";
  out += s.device;
  out += " -IPAddress ";
  append_ip(entry, out);
  // No prompt stops the script, and an entry that is not there is no error. The new entry follows
  // on the same line after ';', so one line does the whole station.
  out += " -Confirm:$false -ErrorAction SilentlyContinue";
  if (!s.delete_entries) {
    out += "; New-NetNeighbor -InterfaceAlias ";
    out += s.device;
    out += " -IPAddress ";
    append_ip(entry, out);
    out += " -LinkLayerAddress ";
    append_address(s, entry, out);
  }
  out += '\n';
}

void ethers_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  append_address(s, entry, out);
  out += ' ';
  append_ip(entry, out);
  out += '\n';
}

void networkd_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  // Each entry opens a section of its own, as a section describes one neighbor.
  out += "[Neighbor]\nAddress=";
  append_ip(entry, out);
  out += "\nLinkLayerAddress=";
  append_address(s, entry, out);
  out += '\n';
}

// "add" would make a second entry beside one that is there: what is there goes first.
void routeros_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  // The removal is written in both modes and is all there is when deleting. It matches address and
  // interface together, so the same address on another interface stays.
  out += "/ip arp remove [find where address=";
  append_ip(entry, out);
  out += " and interface=";
  out += s.device;
  out += "]\n";
  if (!s.delete_entries) {
    out += "/ip arp add address=";
    append_ip(entry, out);
    out += " mac-address=";
    append_address(s, entry, out);
    out += " interface=";
    out += s.device;
    out += " comment=\"";
    append_station_text(entry, out);
    out += "\"\n";
  }
}

// When adding, the stations are lines inside a here-document that openwrt_after closes; when
// deleting, each is a shell command of its own. The three openwrt functions must therefore agree
// on delete_entries. The quoted 'EOF' keeps the shell from expanding anything in the lines.
void openwrt_before(const FormSettings& s, const StationEntries&, FormOutput& out) {
  if (!s.delete_entries) {
    out.text += "uci -q batch <<'EOF'\n";
  }
}

// A named section is set again, never added twice: the script can run again.
void openwrt_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  if (s.delete_entries) {
    out += "uci -q delete network.";
    append_entry_name(entry, out);
    out += '\n';
    return;
  }
  const std::size_t start = out.size();
  out += "set network.";
  append_entry_name(entry, out);
  // Skips the four characters of "set " to keep the section's path for the option lines. It is a
  // copy, as `out` may move its text while it grows.
  const std::string section = out.substr(start + 4);  // "network.station_..."
  out +=
      "=neighbor\nset " + section + ".interface='" + s.device + "'\nset " + section + ".ipaddr='";
  append_ip(entry, out);
  out += "'\nset " + section + ".mac='";
  append_address(s, entry, out);
  out += "'\n";
}

void openwrt_after(const FormSettings& s, const StationEntries&, FormOutput& out) {
  // When adding, the commit is the batch's last line and EOF must stand alone on the next; when
  // deleting, uci is called once more. The reload is a shell command in both modes, so it comes
  // after EOF.
  out.text += s.delete_entries ? "uci commit network\n" : "commit network\nEOF\n";
  out.text += "/etc/init.d/network reload\n";
}

void vyos_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += "# ";
  append_station_text(entry, out);
  out += s.delete_entries ? "\ndelete protocols static arp interface "
                          : "\nset protocols static arp interface ";
  out += s.device;
  out += " address ";
  append_ip(entry, out);
  append_address_if_adding(s, entry, " mac ", out);
  out += '\n';
}

void vyos_after(const FormSettings&, const StationEntries&, FormOutput& out) {
  // One commit after the last station applies the whole list together.
  out.text += "commit\n";
}

void cisco_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += "! ";
  append_station_text(entry, out);
  out += s.delete_entries ? "\nno arp " : "\narp ";
  append_ip(entry, out);
  out += ' ';
  // Written for a removal too, unlike in the forms that use append_address_if_adding.
  append_address(s, entry, out);
  out += " arpa";
  // The device is optional here: without one the line ends at "arpa", with no trailing blank.
  if (!s.device.empty()) {
    out += ' ';
    out += s.device;
  }
  out += '\n';
}

// "arp add" replaces an entry that is there.
void jnos_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += "# ";
  append_station_text(entry, out);
  out += s.delete_entries ? "\narp drop " : "\narp add ";
  append_ip(entry, out);
  out += " ax25 ";
  // A removal names no callsign, but keeps the "ax25" before it and the device after it.
  if (!s.delete_entries) {
    append_callsign(entry, out);
    out += ' ';
  }
  out += s.device;
  out += '\n';
}

void bpq_station(const FormSettings&, const StationEntry& entry, std::string& out) {
  out += "ARP ";
  append_ip(entry, out);
  out += ' ';
  append_callsign(entry, out);
  out += ' ';
  // port_index counts from 0 and the line's port from 1: index 0 is written as port 1.
  out += std::to_string(entry.port_index + 1);
  out += " D ; ";
  append_station_text(entry, out);
  out += '\n';
}

void freebsd_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  // The variable is static_arp_ and the entry's name, as in static_arp_station_44_131_91_2;
  // freebsd_after lists the same name without that prefix. Both take it from append_entry_name, so
  // they cannot drift apart.
  out += "static_arp_";
  append_entry_name(entry, out);
  out += "=\"";
  append_ip(entry, out);
  out += ' ';
  append_address(s, entry, out);
  out += "\"  # ";
  append_station_text(entry, out);
  out += '\n';
}

// The rc script adds the entries that static_arp_pairs names.
void freebsd_after(const FormSettings&, const StationEntries& entries, FormOutput& out) {
  out.text += "static_arp_pairs=\"";
  bool first = true;
  for (const StationEntry& entry : entries) {
    if (!first) {
      out.text += ' ';
    }
    first = false;
    append_entry_name(entry, out.text);
    // This line names every station and can outgrow a piece, so it is handed on part by part. The
    // result can be ignored: a loss stays in lost_, and finish reports it.
    out.part_done();
  }
  out.text += "\"\n";
}

// --- the forms ---

using enum DeviceUse;
using enum AddressStyle;

constexpr const char* kInterface = "the interface";

// The columns follow the order of Form's fields. "arp" must stay first, as default_form takes row
// 0. A row that refuses a device has no device rule, and a row with a reason against --delete has
// a writer that does not look at delete_entries.
const Form kFormRows[] = {
    {"arp", "Windows' arp.exe (the default)", kRefused, nullptr, kInterface, true, nullptr, kColons,
     nullptr, arp_station, nullptr},
    {"ip", "Linux's iproute2: ip commands, for sh", kNeeded, &kLinuxShellName, kInterface, false,
     nullptr, kColons, nullptr, ip_station, nullptr},
    {"ip-batch", "Linux's iproute2: lines for ip -batch FILE", kNeeded, &kLinuxBatchName,
     kInterface, false, nullptr, kColons, nullptr, ip_batch_station, nullptr},
    {"netsh", "Windows' netsh, for a batch file", kNeeded, &kNetshName, kInterface, false, nullptr,
     kHyphens, nullptr, netsh_station, nullptr},
    {"powershell", "Windows PowerShell's NetNeighbor cmdlets", kNeeded, &kPowerShellName,
     kInterface, false, nullptr, kHyphens, nullptr, powershell_station, nullptr},
    {"ethers", "ethers(5) lines, for arp -f FILE", kRefused, nullptr, kInterface, false,
     "a table file", kColons, nullptr, ethers_station, nullptr},
    {"networkd", "[Neighbor] sections of systemd.network(5)", kRefused, nullptr, kInterface, false,
     "a table file", kColons, nullptr, networkd_station, nullptr},
    {"routeros", "a MikroTik RouterOS v7 script, for /import", kNeeded, &kRouterOsName, kInterface,
     false, nullptr, kUpperColons, nullptr, routeros_station, nullptr},
    {"openwrt", "OpenWrt's uci: neighbor sections, for sh", kNeeded, &kUciName, "the network",
     false, nullptr, kColons, openwrt_before, openwrt_station, openwrt_after},
    {"vyos", "VyOS 1.4 configuration commands", kNeeded, &kOneWordName, kInterface, false, nullptr,
     kColons, nullptr, vyos_station, vyos_after},
    {"cisco", "Cisco IOS global configuration", kOptional, &kIosName, kInterface, false, nullptr,
     kDottedWords, nullptr, cisco_station, nullptr},
    {"jnos", "JNOS arp commands, for autoexec.nos", kNeeded, &kOneWordName, kInterface, false,
     nullptr, kColons, nullptr, jnos_station, nullptr},
    {"bpq", "ARP lines of a BPQ node's IPGATEWAY block", kRefused, nullptr, kInterface, false,
     "lines of a block written again whole", kColons, nullptr, bpq_station, nullptr},
    {"freebsd", "FreeBSD rc.conf lines, for static_arp", kRefused, nullptr, kInterface, false,
     "rc.conf lines written again whole", kColons, nullptr, freebsd_station, freebsd_after},
};

}  // namespace

const std::span<const Form> kForms(kFormRows);

const Form& default_form() { return kFormRows[0]; }

// The match is exact, case included; nullptr when no form has the name.
const Form* find_form(std::string_view name) {
  for (const Form& form : kForms) {
    if (name == form.name) {
      return &form;
    }
  }
  return nullptr;
}

bool FormOutput::hand_on() {
  // After one failed write no other is tried, so the output never resumes with a gap in it. The
  // text is cleared even then, which keeps memory bounded.
  lost_ = lost_ || !write_(text.data(), text.size());
  text.clear();
  return !lost_;
}

// settings.form must be set. An empty list still gets the texts before and after it.
bool write_form(const FormSettings& settings, const StationEntries& entries, FormOutput& out) {
  const Form& form = *settings.form;
  if (form.before_first != nullptr) {
    form.before_first(settings, entries, out);
  }
  for (const StationEntry& entry : entries) {
    form.station(settings, entry, out.text);
    // Checked after each station, so the text passes kPiece by no more than the last addition; a
    // lost output ends the list early.
    if (!out.part_done()) {
      return false;
    }
  }
  if (form.after_last != nullptr) {
    form.after_last(settings, entries, out);
  }
  return out.finish();
}

#include <string>
#include <string_view>

#include "batch/forms/form.h"
#include "batch/forms/station_ports.h"
#include "encoding/address_text.h"
#include "encoding/station_text.h"
#include "list/ipv4_address.h"

namespace {

// --- what each form writes of a station ---

void append_ip(const StationEntry& entry, std::string& out) { append_ipv4(entry.ip_address, out); }

void append_address(const HardwareAddress& address, AddressStyle style, std::string& out) {
  append_hardware_address(address, style, out);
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
  append_station_of(entry.hardware_address, out);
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

// "  # N0CALL-7 port 2" after a line, for readers whose comments run from '#' to the line's end.
void append_trailing_comment(const StationEntry& entry, std::string& out) {
  out += "  # ";
  append_station_text(entry, out);
}

// "this station: N0CALL-7 port 2", the comment of the own address's lines.
void append_own_comment(const HardwareAddress& own, std::string& out) {
  out += "this station: ";
  append_station_of(own, out);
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
  out += s.delete_entries ? "" : " nud permanent";
  append_trailing_comment(entry, out);
  out += '\n';
}

// Before the entries: the kernel flushes a device's entries when its address changes.
void ip_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  out += "ip link set dev ";
  out += s.device;
  out += " address ";
  append_address(own, s.address, out);
  out += "  # ";
  append_own_comment(own, out);
  out += '\n';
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

void ip_batch_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  out += "link set dev ";
  out += s.device;
  out += " address ";
  append_address(own, s.address, out);
  out += " # ";
  append_own_comment(own, out);
  out += '\n';
}

// "set" adds the entry, or changes the one there: the file can run again. A REM line of its
// own names the station, as cmd reads REM alone on a line.
void netsh_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += "REM ";
  append_station_text(entry, out);
  out += s.delete_entries ? "\nnetsh interface ipv4 delete neighbors "
                          : "\nnetsh interface ipv4 set neighbors ";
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
  out += " -Confirm:$false -ErrorAction SilentlyContinue";
  if (!s.delete_entries) {
    out += "; New-NetNeighbor -InterfaceAlias ";
    out += s.device;
    out += " -IPAddress ";
    append_ip(entry, out);
    out += " -LinkLayerAddress ";
    append_address(s, entry, out);
  }
  append_trailing_comment(entry, out);
  out += '\n';
}

void powershell_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  out += "Set-NetAdapter -Name ";
  out += s.device;
  out += " -MacAddress ";
  append_address(own, AddressStyle::kUpperHyphens, out);
  out += " -Confirm:$false  # ";
  append_own_comment(own, out);
  out += '\n';
}

// arp -f takes a comment on a line of its own.
void ethers_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += "# ";
  append_station_text(entry, out);
  out += '\n';
  append_address(s, entry, out);
  out += ' ';
  append_ip(entry, out);
  out += '\n';
}

// An ethers file of names, for Wireshark and ether_ntohost(3): one word a station, its port
// added where the list has the same callsign on two ports.
void names_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  append_address(s, entry, out);
  out += ' ';
  append_callsign(entry, out);
  if (s.ports != nullptr && s.ports->on_several_ports(entry.hardware_address)) {
    out += "_port";
    out += std::to_string(entry.port_index + 1);
  }
  out += '\n';
}

void networkd_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += "# ";
  append_station_text(entry, out);
  out += "\n[Neighbor]\nAddress=";
  append_ip(entry, out);
  out += "\nLinkLayerAddress=";
  append_address(s, entry, out);
  out += '\n';
}

void networkd_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  out += "# ";
  append_own_comment(own, out);
  out += "\n[Link]\nMACAddress=";
  append_address(own, s.address, out);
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

void routeros_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  out += "# ";
  append_own_comment(own, out);
  out += "\n/interface ethernet set [find name=";
  out += s.device;
  out += "] mac-address=";
  append_address(own, s.address, out);
  out += '\n';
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

// A device section named after the network: uci sets the address of the network's device,
// whose name the shell asks uci for, as the batch before it cannot.
void openwrt_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  const std::string section = "network.callsign_arp_" + s.device;
  out += "# ";
  append_own_comment(own, out);
  out += "\nuci set " + section + "=device\nuci set \"" + section + ".name=$(uci -q get network." +
         s.device + ".device)\"\nuci set " + section + ".macaddr='";
  append_address(own, s.address, out);
  out += "'\n";
}

void openwrt_after(const FormSettings& s, const StationEntries&, FormOutput& out) {
  // When adding, the commit is the batch's last line and EOF must stand alone on the next; when
  // deleting, uci is called once more. The reload is a shell command in both modes, so it comes
  // after EOF.
  out.text += s.delete_entries ? "uci commit network\n" : "commit network\nEOF\n";
  out.text += "/etc/init.d/network reload\n";
}

// VyOS keeps an address's description in its configuration, where a comment is lost.
void vyos_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  out += s.delete_entries ? "delete protocols static arp interface "
                          : "set protocols static arp interface ";
  out += s.device;
  out += " address ";
  append_ip(entry, out);
  if (!s.delete_entries) {
    out += " mac ";
    append_address(s, entry, out);
    // The station's text is letters, digits, '-', blanks and parentheses: single quotes hold it.
    out += "\nset protocols static arp interface ";
    out += s.device;
    out += " address ";
    append_ip(entry, out);
    out += " description '";
    append_station_text(entry, out);
    out += '\'';
  }
  out += '\n';
}

void vyos_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  out += "set interfaces ethernet ";
  out += s.device;
  out += " mac ";
  append_address(own, s.address, out);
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

void cisco_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  out += "! ";
  append_own_comment(own, out);
  out += "\ninterface ";
  out += s.device;
  out += "\n mac-address ";
  append_address(own, s.address, out);
  out += "\nexit\n";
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

// Each pair is added to the user's own static_arp_pairs, once however often the lines are
// read: a line each, so that the pairs stream.
void freebsd_station(const FormSettings& s, const StationEntry& entry, std::string& out) {
  std::string name;
  append_entry_name(entry, name);
  out += "static_arp_" + name + "=\"";
  append_ip(entry, out);
  out += ' ';
  append_address(s, entry, out);
  out += "\"  # ";
  append_station_text(entry, out);
  out += "\ncase \" ${static_arp_pairs} \" in *\" " + name +
         " \"*) ;; *) static_arp_pairs=\"${static_arp_pairs} " + name + "\" ;; esac\n";
}

// ifconfig's "ether" (its other name for "lladdr") beside what the user's ifconfig_D has.
void freebsd_own(const FormSettings& s, const HardwareAddress& own, std::string& out) {
  std::string ether = "ether ";
  append_address(own, s.address, ether);
  const std::string variable = "ifconfig_" + s.device;
  out += "# ";
  append_own_comment(own, out);
  out += "\ncase \" ${" + variable + "} \" in *\" " + ether + " \"*) ;; *) " + variable + "=\"${" +
         variable + "} " + ether + "\" ;; esac\n";
}

// --- the forms ---

using enum DeviceUse;
using enum AddressStyle;

constexpr const char* kWindowsAddress =
    "Windows sets an adapter's address in its own settings; --format=powershell writes it";

const Form kFormRows[] = {
    {.name = "arp",
     .summary = "Windows' arp.exe (the default)",
     .takes_arp_options = true,
     .station = arp_station,
     .no_station = kWindowsAddress},
    {.name = "ip",
     .summary = "Linux's iproute2: ip commands, for sh",
     .device = kNeeded,
     .device_rule = &kLinuxShellName,
     .station = ip_station,
     .own_address = ip_own},
    {.name = "ip-batch",
     .summary = "Linux's iproute2: lines for ip -batch FILE",
     .device = kNeeded,
     .device_rule = &kLinuxBatchName,
     .station = ip_batch_station,
     .own_address = ip_batch_own},
    {.name = "netsh",
     .summary = "Windows' netsh, for a batch file",
     .device = kNeeded,
     .device_rule = &kNetshName,
     .address = kHyphens,
     .station = netsh_station,
     .no_station = kWindowsAddress},
    {.name = "powershell",
     .summary = "Windows PowerShell's NetNeighbor cmdlets",
     .device = kNeeded,
     .device_rule = &kPowerShellName,
     .address = kHyphens,
     .station = powershell_station,
     .own_address = powershell_own},
    {.name = "ethers",
     .summary = "ethers(5) lines, for arp -f FILE",
     .no_delete = "a table file",
     .station = ethers_station,
     .no_station = "arp -f cannot set a device's address; --format=ip writes it"},
    {.name = "names",
     .summary = "ethers(5) names, for Wireshark and /etc/ethers",
     .no_delete = "a table file",
     .station = names_station,
     .needs_ports = true},
    {.name = "networkd",
     .summary = "[Neighbor] sections of systemd.network(5)",
     .no_delete = "a table file",
     .station = networkd_station,
     .own_address = networkd_own},
    {.name = "routeros",
     .summary = "a MikroTik RouterOS v7 script, for /import",
     .device = kNeeded,
     .device_rule = &kRouterOsName,
     .address = kUpperColons,
     .station = routeros_station,
     .own_address = routeros_own},
    {.name = "openwrt",
     .summary = "OpenWrt's uci: neighbor sections, for sh",
     .device = kNeeded,
     .device_rule = &kUciName,
     .device_is = "the network",
     .before_first = openwrt_before,
     .station = openwrt_station,
     .after_last = openwrt_after,
     .own_address = openwrt_own},
    {.name = "vyos",
     .summary = "VyOS 1.4 configuration commands",
     .device = kNeeded,
     .device_rule = &kVyosName,
     .station = vyos_station,
     .after_last = vyos_after,
     .own_address = vyos_own},
    {.name = "cisco",
     .summary = "Cisco IOS global configuration",
     .device = kOptional,
     .device_rule = &kIosName,
     .address = kDottedWords,
     .station = cisco_station,
     .own_address = cisco_own},
    // A node program sets its own callsign itself: --station leaves its lines out.
    {.name = "jnos",
     .summary = "JNOS arp commands, for autoexec.nos",
     .device = kNeeded,
     .device_rule = &kOneWordName,
     .station = jnos_station},
    {.name = "bpq",
     .summary = "ARP lines of a BPQ node's IPGATEWAY block",
     .no_delete = "lines of a block written again whole",
     .station = bpq_station},
    {.name = "freebsd",
     .summary = "FreeBSD rc.conf lines, for static_arp",
     .device_rule = &kFreeBsdName,
     .no_delete = "rc.conf lines written again whole",
     .station = freebsd_station,
     .own_address = freebsd_own,
     .device_with_station = true},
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

bool write_form(const FormSettings& given, const StationEntries& entries, FormOutput& out) {
  const Form& form = *given.form;
  FormSettings settings = given;
  std::optional<StationPorts> ports;
  if (form.needs_ports) {
    settings.ports = &ports.emplace(entries);
  }
  if (settings.station.has_value() && form.own_address != nullptr && !settings.delete_entries) {
    form.own_address(settings, *settings.station, out.text);
  }
  if (form.before_first != nullptr) {
    form.before_first(settings, entries, out);
  }
  for (const StationEntry& entry : entries) {
    if (settings.station.has_value() && entry.hardware_address == *settings.station) {
      continue;  // the station the form is written for
    }
    form.station(settings, entry, out.text);
    if (!out.part_done()) {
      return false;
    }
  }
  if (form.after_last != nullptr) {
    form.after_last(settings, entries, out);
  }
  return out.finish();
}

#pragma once

#include <string>
#include <string_view>

#include "batch/list/station_list.h"

// The forms in which the batch tool writes a station's entry, one line each, with its line
// end. Each form's line that adds, then the one that removes (--delete):
// - arp (Windows' arp.exe, as the dialogue writes it):
//     ARP -s IP HW [IF-ADDR]
//     ARP -d IP [IF-ADDR]
// - ip (Linux's iproute2):
//     ip neigh replace IP lladdr HW dev DEVICE nud permanent
//     ip neigh del IP dev DEVICE
// - netsh ("set" adds the entry, or changes the one there):
//     netsh interface ipv4 set neighbors "DEVICE" IP HW
//     netsh interface ipv4 delete neighbors "DEVICE" IP
// - powershell (what is there goes first, as New-NetNeighbor fails where an entry is):
//     Remove-NetNeighbor -InterfaceAlias DEVICE -IPAddress IP -Confirm:$false
//       -ErrorAction SilentlyContinue; New-NetNeighbor -InterfaceAlias DEVICE -IPAddress IP
//       -LinkLayerAddress HW
//     the Remove-NetNeighbor command alone
// - ethers (ethers(5), for arp -f; no line removes):
//     HW IP
// - networkd (a [Neighbor] section of systemd.network(5) a station, for a drop-in of the
//   link's .network file, as networkd removes the entries others make; none removes):
//     [Neighbor]
//     Address=IP
//     LinkLayerAddress=HW
// HW is joined by ':' for arp (or '-'), ip, ethers and networkd, by '-' for netsh and
// powershell.
enum class CommandForm { kArp, kIp, kNetsh, kPowerShell, kEthers, kNetworkd };

struct FormName {
  const char* name;
  CommandForm form;
};
inline constexpr FormName kFormNames[] = {
    {"arp", CommandForm::kArp},       {"ip", CommandForm::kIp},
    {"netsh", CommandForm::kNetsh},   {"powershell", CommandForm::kPowerShell},
    {"ethers", CommandForm::kEthers}, {"networkd", CommandForm::kNetworkd}};

struct CommandSettings {
  CommandForm form = CommandForm::kArp;
  char separator = ':';                     // arp only
  const char* interface_address = nullptr;  // arp only
  std::string device;                       // ip, netsh, powershell: as written (device_name.h)
  bool delete_entries = false;
};

// Appends the line for `entry` to `out`.
void append_command(const CommandSettings& settings, const StationEntry& entry, std::string& out);

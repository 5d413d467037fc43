/*
 * Turns one station entry into the text that adds or removes it in the chosen command form. The
 * caller picks the form and options once and calls for each entry, and the text piles up in one
 * string. Nothing is checked here, so the device name has to be in its written form already.
 */
#include "batch/forms/command_forms.h"

#include "batch/list/ipv4_address.h"
#include "encoding/address_text.h"

namespace {

void append_ip(std::uint32_t address, std::string& out) {
  char text[16];
  out.append(text, write_ipv4(address, text));
}

// The formatted text is appended up to its terminating NUL.
void append_address(const HardwareAddress& address, char separator, std::string& out) {
  out += format_hardware_address(address, separator).data();
}

}  // namespace

// Only appends, so what `out` held before stays. Removal names the IP address alone, without a
// hardware address.
void append_command(const CommandSettings& settings, const StationEntry& entry, std::string& out) {
  const bool add = !settings.delete_entries;
  switch (settings.form) {
    case CommandForm::kArp:
      out += add ? "ARP -s " : "ARP -d ";
      append_ip(entry.ip_address, out);
      if (add) {
        out += ' ';
        append_address(entry.hardware_address, settings.separator, out);
      }
      if (settings.interface_address != nullptr) {
        out += ' ';
        out += settings.interface_address;
      }
      break;
    case CommandForm::kIp:
      out += add ? "ip neigh replace " : "ip neigh del ";
      append_ip(entry.ip_address, out);
      if (add) {
        out += " lladdr ";
        // The separator is fixed here, as in the forms below; only arp follows settings.separator.
        append_address(entry.hardware_address, ':', out);
      }
      out += " dev ";
      out += settings.device;
      if (add) {
        out += " nud permanent";
      }
      break;
    case CommandForm::kNetsh:
      // "set" adds the entry, or changes the one there: the file can run again.
      out += add ? "netsh interface ipv4 set neighbors \""
                 : "netsh interface ipv4 delete neighbors \"";
      out += settings.device;
      out += "\" ";
      append_ip(entry.ip_address, out);
      if (add) {
        out += ' ';
        append_address(entry.hardware_address, '-', out);
      }
      break;
    case CommandForm::kPowerShell:
      // New-NetNeighbor fails where an entry is there already: whatever is there goes first,
      // so that the script can run again, and after a station has moved.
      out += "Remove-NetNeighbor -InterfaceAlias ";
      out += settings.device;
      out += " -IPAddress ";
      append_ip(entry.ip_address, out);
      out += " -Confirm:$false -ErrorAction SilentlyContinue";
      // The second command stands by itself, so it names the interface and IP address again.
      if (add) {
        out += "; New-NetNeighbor -InterfaceAlias ";
        out += settings.device;
        out += " -IPAddress ";
        append_ip(entry.ip_address, out);
        out += " -LinkLayerAddress ";
        append_address(entry.hardware_address, '-', out);
      }
      break;
    case CommandForm::kEthers:
      // Ignores delete_entries: the same line comes out either way, as it does for networkd.
      append_address(entry.hardware_address, ':', out);
      out += ' ';
      append_ip(entry.ip_address, out);
      break;
    case CommandForm::kNetworkd:
      out += "[Neighbor]\nAddress=";
      append_ip(entry.ip_address, out);
      out += "\nLinkLayerAddress=";
      append_address(entry.hardware_address, ':', out);
      break;
  }
  // Ends the text of each form, so no case adds a line end of its own.
  out += '\n';
}

// Writes a large ARP table to standard output for the lookup's throughput measure, as Windows
// `arp -a` or Linux `arp -n` prints it, or as JSON: `ip -j neigh` (one line) or PowerShell's
// `Get-NetNeighbor | ConvertTo-Json` (indented). Nine in ten entries are for station addresses
// and the rest for Ethernet cards, from a fixed sequence.
// Usage: make_arp_table windows|linux|ip-json|powershell-json MEGABYTES

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "encoding/ax25_address.h"
#include "encoding/hardware_address.h"

namespace {

// Every random choice below draws from this one state, so the same arguments give the same table
// on each run, and adding or reordering a draw changes all entries after it.
std::uint32_t state = 2024;

// A linear congruential generator that relies on unsigned wrap at 32 bits. The low eight bits are
// dropped because they repeat soonest: the lowest one merely alternates. `bound` must not be zero.
std::uint32_t next(std::uint32_t bound) {
  state = state * 1664525u + 1013904223u;
  return (state >> 8) % bound;
}

HardwareAddress station_address() {
  static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  char callsign[10] = {};
  // Three to six characters. The longest text, six plus "-15" and the terminator, fills the ten
  // bytes of `callsign` exactly.
  const std::uint32_t length = 3 + next(4);
  for (std::uint32_t i = 0; i < length; ++i) {
    callsign[i] = kCharacters[next(36)];
  }
  std::snprintf(callsign + length, sizeof callsign - length, "-%u", next(16));
  Ax25Address field;
  encode_callsign(callsign, field);
  HardwareAddress address;
  map_hardware_address(field, static_cast<std::int32_t>(next(16)), address);
  return address;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const form = argc > 1 ? argv[1] : "windows";
  const bool ip_json = std::strcmp(form, "ip-json") == 0;
  const bool powershell_json = std::strcmp(form, "powershell-json") == 0;
  // Any unrecognised form falls back to the Windows table.
  const bool windows = !ip_json && !powershell_json && std::strcmp(form, "linux") != 0;
  const long megabytes = argc > 2 ? std::atol(argv[2]) : 100;
  // Multiplied as long long, since 3000 MB is 3145728000 bytes, too many for a 32-bit long.
  const long long size = megabytes * 1024LL * 1024LL;
  long long written = 0;
  if (ip_json || powershell_json) {
    std::fputs(powershell_json ? "[\r\n" : "[", stdout);
  } else if (windows) {
    std::fputs("\r\nInterface: 44.131.91.1 --- 0x3\r\n", stdout);
    std::fputs("  Internet Address      Physical Address      Type\r\n", stdout);
  } else {
    std::puts("Address                  HWtype  HWaddress           Flags Mask            Iface");
  }
  // Tested before each entry, so the last one is finished whole and may run past `size`. The
  // heading and brackets are not counted.
  while (written < size) {
    HardwareAddress a;
    if (next(10) == 0) {
      for (std::uint8_t& byte : a) {
        byte = static_cast<std::uint8_t>(next(256));
      }
    } else {
      a = station_address();
    }
    // Braces evaluate their draws left to right, which keeps the sequence fixed. The last octet is
    // 1 to 254, never 0 or 255.
    const unsigned ip[3] = {next(256), next(256), 1 + next(254)};
    int n;
    // The separator goes before an entry, not after, so the JSON array has no trailing comma;
    // `written` is still 0 at the first.
    const char* const comma = written > 0 ? "," : "";
    if (ip_json) {
      n = std::printf(
          "%s{\"dst\":\"44.%u.%u.%u\",\"dev\":\"ax0\",\"lladdr\":\"%02x:%02x:%02x:%02x:"
          "%02x:%02x\",\"state\":[\"PERMANENT\"]}",
          comma, ip[0], ip[1], ip[2], a[0], a[1], a[2], a[3], a[4], a[5]);
    } else if (powershell_json) {
      n = std::printf(
          "%s    {\r\n        \"ifIndex\":  3,\r\n        \"IPAddress\":  \"44.%u.%u.%u\","
          "\r\n        \"LinkLayerAddress\":  \"%02X-%02X-%02X-%02X-%02X-%02X\",\r\n"
          "        \"State\":  4,\r\n        \"AddressFamily\":  2\r\n    }",
          written > 0 ? ",\r\n" : "", ip[0], ip[1], ip[2], a[0], a[1], a[2], a[3], a[4], a[5]);
    } else if (windows) {
      n = std::printf("  44.%u.%u.%-14u %02x-%02x-%02x-%02x-%02x-%02x     static\r\n", ip[0], ip[1],
                      ip[2], a[0], a[1], a[2], a[3], a[4], a[5]);
    } else {
      n = std::printf("44.%u.%u.%-19u ether   %02x:%02x:%02x:%02x:%02x:%02x   CM   ax0\n", ip[0],
                      ip[1], ip[2], a[0], a[1], a[2], a[3], a[4], a[5]);
    }
    written += n;
  }
  if (ip_json || powershell_json) {
    std::fputs(powershell_json ? "\r\n]\r\n" : "]\n", stdout);
  }
  return 0;
}

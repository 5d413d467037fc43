// callsign-arp-lookup end to end: ARP table text in, the same text with stations named out.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "lookup/line_annotator.h"
#include "tests/support/annotated_whole.h"
#include "tests/support/dialogue_harness.h"
#include "tests/support/temp_files.h"

namespace {

using namespace std::string_literals;

ChildResult run_lookup_with(const std::vector<std::string>& arguments, const std::string& input,
                            const ChildOptions& options = {}) {
  return run_command(with_arguments(program.lookup_command, arguments), input, options);
}

// ASCII text as UTF-16LE or UTF-16BE, with its byte order mark.
std::string utf16(const std::string& text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

std::string utf16le(const std::string& text) { return utf16(text, false); }
std::string utf16be(const std::string& text) { return utf16(text, true); }

struct LookupCase {
  const char* name;
  std::string input;
  std::string output;
  std::vector<std::string> arguments = {};
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, NamesTheStationsAndChangesNothingElse) {
  const LookupCase& c = GetParam();
  const ChildResult result = run_lookup_with(c.arguments, c.input);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, c.output);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// Stations used below: N0CALL-7 port 2 is 9c:60:37:2e:5a:58, G4ABC port 1 8e:68:2c:30:34:00,
// 2E0ABC-15 port 16 64:8a:07:2f:33:37, K1A port 3 96:62:2c:01:00:00; ABCDEF port 1,
// 82:84:34:38:3c:40, is a tactical name, which only --all names.

const std::string kWindowsXpTable =
    "\r\nInterface: 44.131.91.1 --- 0x3\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  44.131.91.2           9c-60-37-2e-5a-58     static\r\n"
    "  44.131.91.3           64-8a-07-2f-33-37     dynamic\r\n"
    "  44.131.91.4           82-84-34-38-3c-40     static\r\n"
    "  44.131.91.255         ff-ff-ff-ff-ff-ff     static\r\n"
    "  224.0.0.22            01-00-5e-00-00-16     static\r\n";
const std::string kWindowsXpTableNamed =
    "\r\nInterface: 44.131.91.1 --- 0x3\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  44.131.91.2           9c-60-37-2e-5a-58     static    N0CALL-7 port 2\r\n"
    "  44.131.91.3           64-8a-07-2f-33-37     dynamic    2E0ABC-15 port 16\r\n"
    "  44.131.91.4           82-84-34-38-3c-40     static\r\n"
    "  44.131.91.255         ff-ff-ff-ff-ff-ff     static    QST (broadcast)\r\n"
    "  224.0.0.22            01-00-5e-00-00-16     static\r\n";

const std::string kLinuxTables =
    "Address                  HWtype  HWaddress           Flags Mask            Iface\n"
    "44.131.91.2              ether   9C:60:37:2E:5A:58   CM                    ax0\n"
    "192.168.1.1              ether   00:11:22:33:44:55   C                     eth0\n"
    "? (44.131.91.3) at 8e:68:2c:30:34:00 [ether] PERM on ax0\n"
    "44.131.91.4 dev ax0 lladdr 96:62:2c:01:00:00 PERMANENT\n"
    "fe80::1 dev eth0 lladdr 9c:60:37:2e:5a:58 router STALE\n";
const std::string kLinuxTablesNamed =
    "Address                  HWtype  HWaddress           Flags Mask            Iface\n"
    "44.131.91.2              ether   9C:60:37:2E:5A:58   CM                    ax0    N0CALL-7 "
    "port 2\n"
    "192.168.1.1              ether   00:11:22:33:44:55   C                     eth0\n"
    "? (44.131.91.3) at 8e:68:2c:30:34:00 [ether] PERM on ax0    G4ABC port 1\n"
    "44.131.91.4 dev ax0 lladdr 96:62:2c:01:00:00 PERMANENT    K1A port 3\n"
    "fe80::1 dev eth0 lladdr 9c:60:37:2e:5a:58 router STALE    N0CALL-7 port 2\n";

const std::string kIpJsonCompact =
    R"([{"dst":"44.131.91.2","dev":"ax0","lladdr":"9c:60:37:2e:5a:58","state":["PERMANENT"]},)"
    R"({"dst":"192.168.1.1","dev":"eth0","lladdr":"00:11:22:33:44:55","state":["REACHABLE"]},)"
    R"({"dst":"44.131.91.255","dev":"ax0","lladdr":"ff:ff:ff:ff:ff:ff","state":["NOARP"]}])"
    "\n";
const std::string kIpJsonCompactNamed =
    R"([{"dst":"44.131.91.2","dev":"ax0","lladdr":"9c:60:37:2e:5a:58", "station": )"
    R"({"callsign": "N0CALL", "ssid": 7, "port": 2},"state":["PERMANENT"]},)"
    R"({"dst":"192.168.1.1","dev":"eth0","lladdr":"00:11:22:33:44:55","state":["REACHABLE"]},)"
    R"({"dst":"44.131.91.255","dev":"ax0","lladdr":"ff:ff:ff:ff:ff:ff", "station": )"
    R"({"callsign": "QST", "broadcast": true},"state":["NOARP"]}])"
    "\n";

const std::string kIpJsonPretty = R"([ {
        "dst": "44.131.91.2",
        "dev": "ax0",
        "lladdr": "9c:60:37:2e:5a:58",
        "state": [ "PERMANENT" ]
    },{
        "dst": "44.131.91.3",
        "dev": "ax0",
        "lladdr": "8e:68:2c:30:34:00"
    } ]
)";
const std::string kIpJsonPrettyNamed = R"([ {
        "dst": "44.131.91.2",
        "dev": "ax0",
        "lladdr": "9c:60:37:2e:5a:58",
        "station": {"callsign": "N0CALL", "ssid": 7, "port": 2},
        "state": [ "PERMANENT" ]
    },{
        "dst": "44.131.91.3",
        "dev": "ax0",
        "lladdr": "8e:68:2c:30:34:00",
        "station": {"callsign": "G4ABC", "ssid": 0, "port": 1}
    } ]
)";

// Get-NetNeighbor | ConvertTo-Json, as Windows PowerShell 5.1 writes it.
const std::string kPowerShellJson =
    "[\r\n    {\r\n        \"IPAddress\":  \"44.131.91.2\",\r\n"
    "        \"LinkLayerAddress\":  \"9C-60-37-2E-5A-58\",\r\n"
    "        \"State\":  1\r\n    },\r\n    {\r\n        \"IPAddress\":  \"44.131.91.9\",\r\n"
    "        \"LinkLayerAddress\":  \"82-84-34-38-3C-40\",\r\n        \"State\":  2\r\n    "
    "}\r\n]\r\n";
const std::string kPowerShellJsonNamed =
    "[\r\n    {\r\n        \"IPAddress\":  \"44.131.91.2\",\r\n"
    "        \"LinkLayerAddress\":  \"9C-60-37-2E-5A-58\",\r\n"
    "        \"station\": {\"callsign\": \"N0CALL\", \"ssid\": 7, \"port\": 2},\r\n"
    "        \"State\":  1\r\n    },\r\n    {\r\n        \"IPAddress\":  \"44.131.91.9\",\r\n"
    "        \"LinkLayerAddress\":  \"82-84-34-38-3C-40\",\r\n        \"State\":  2\r\n    "
    "}\r\n]\r\n";

// Not station addresses, or not addresses: left as they are, even with --all.
const std::string kNotStationAddresses =
    "fe80::82:84:34:38:3c:40\n"
    "82:84:34:38:3c:40:41 82:84:34:38:3c 82:84-34:38:3c:40 82:84:34:38:3c-40\n"
    "182:84:34:38:3c:40 82:84:34:38:3c:40a 82:84:34:38:3c:40- -82:84:34:38:3c:40\n"
    "82848434383c40 82:84:34:38:3c:40: 82:84:34:38:3c:4:\n"
    "82:84:34:38:3c:40. .82:84:34:38:3c:40 8284.3438.3c40.4 8284-3438.3c40\n"
    "82-84-34-38-3c-4 828434-383c4 828434.383c40 82:84:34:38:3c::40\n"
    "40:40:00:00:00:00 82:84:94:38:3c:40 c2:84:34:38:3c:40 83:84:34:38:3c:40\n";

// A line of about a megabyte, with stations at its start, in its middle and at its end.
std::string long_line() {
  std::string line = "8e:68:2c:30:34:00";
  for (int i = 0; i < 70000; ++i) {
    line += " 44.0.0.1 a-b:c";
    if (i == 35000) {
      line += " 96:62:2c:01:00:00";
    }
  }
  return line + " 9c:60:37:2e:5a:58";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Lookup,
    testing::Values(
        LookupCase{"windows_xp_arp_a", kWindowsXpTable, kWindowsXpTableNamed},
        LookupCase{"windows_10_arp_a",
                   "\r\nInterface: 44.131.91.1 --- 0xb\r\n"
                   "  Internet Address      Physical Address      Type\r\n"
                   "  44.131.91.2           9c-60-37-2e-5a-58     static    \r\n",
                   "\r\nInterface: 44.131.91.1 --- 0xb\r\n"
                   "  Internet Address      Physical Address      Type\r\n"
                   "  44.131.91.2           9c-60-37-2e-5a-58     static        N0CALL-7 port "
                   "2\r\n"},
        LookupCase{"linux_arp_n_arp_a_ip_neigh", kLinuxTables, kLinuxTablesNamed},
        // ff>>1 is no character: with --all too, an address that starts with ff is no
        // station's unless it is all ones.
        LookupCase{"all_ones_at_the_ends_is_not_the_broadcast",
                   "ff:60:35:2c:58:ff x\n",
                   "ff:60:35:2c:58:ff x\n",
                   {"-a"}},
        // Nested deeper than the JSON reader goes: the rest is a table's text, and its line
        // gets the name.
        LookupCase{"json_nested_too_deep",
                   std::string(1025, '[') + "\"9c:60:37:2e:5a:58\"" + std::string(1025, ']') + "\n",
                   std::string(1025, '[') + "\"9c:60:37:2e:5a:58\"" + std::string(1025, ']') +
                       "    N0CALL-7 port 2\n"},
        LookupCase{
            "json_nested_as_deep_as_read",
            std::string(1024, '[') + "\"9c:60:37:2e:5a:58\"" + std::string(1024, ']') + "\n",
            std::string(1024, '[') + "\"9c:60:37:2e:5a:58\"" + std::string(1024, ']') + "\n"},
        LookupCase{"macos_arp_an",
                   "? (44.131.91.3) at 8e:68:2c:30:34:0 on en0 ifscope permanent [ethernet]\n"
                   "? (192.168.1.9) at ac:96:d:89:8d:91 on en0 ifscope [ethernet]\n"
                   "? (44.131.91.4) at 96:62:2c:1:0:0 on en0 ifscope [ethernet]\n",
                   "? (44.131.91.3) at 8e:68:2c:30:34:0 on en0 ifscope permanent [ethernet]    "
                   "G4ABC port 1\n"
                   "? (192.168.1.9) at ac:96:d:89:8d:91 on en0 ifscope [ethernet]    VK2XYZ port "
                   "16\n"
                   "? (44.131.91.4) at 96:62:2c:1:0:0 on en0 ifscope [ethernet]    K1A port 3\n"},
        LookupCase{"cisco_show_ip_arp",
                   "Protocol  Address          Age (min)  Hardware Addr   Type   Interface\n"
                   "Internet  44.131.91.2             5   9c60.372e.5a58  ARPA   Ethernet0/0\n"
                   "Internet  44.131.91.1             -   0011.2233.4455  ARPA   Ethernet0/0\n",
                   "Protocol  Address          Age (min)  Hardware Addr   Type   Interface\n"
                   "Internet  44.131.91.2             5   9c60.372e.5a58  ARPA   Ethernet0/0    "
                   "N0CALL-7 port 2\n"
                   "Internet  44.131.91.1             -   0011.2233.4455  ARPA   Ethernet0/0\n"},
        // Dots of IPv4 addresses right before a Cisco address, one of them five places before
        // the next dot as in the Cisco form.
        LookupCase{"cisco_after_ipv4_dots", "12.3.45.6 9c60.372e.5a58 1.2.3.4.5\n",
                   "12.3.45.6 9c60.372e.5a58 1.2.3.4.5    N0CALL-7 port 2\n"},
        LookupCase{"huawei_and_hp",
                   "44.131.91.2     9c60-372e-5a58   20   D-0   GE0/0/1\n"
                   "  44.131.91.3   8e682c-303400  dynamic 1\n",
                   "44.131.91.2     9c60-372e-5a58   20   D-0   GE0/0/1    N0CALL-7 port 2\n"
                   "  44.131.91.3   8e682c-303400  dynamic 1    G4ABC port 1\n"},
        LookupCase{"ip_j_neigh", kIpJsonCompact, kIpJsonCompactNamed},
        LookupCase{"ip_j_p_neigh", kIpJsonPretty, kIpJsonPrettyNamed},
        LookupCase{"powershell_json", kPowerShellJson, kPowerShellJsonNamed},
        LookupCase{"powershell_json_all",
                   "\xEF\xBB\xBF{\"LinkLayerAddress\":\"82-84-34-38-3C-40\"}",
                   "\xEF\xBB\xBF{\"LinkLayerAddress\":\"82-84-34-38-3C-40\", \"station\": "
                   "{\"callsign\": \"ABCDEF\", \"ssid\": 0, \"port\": 1}}",
                   {"--all"}},
        // JSON that is not well formed passes as it came.
        LookupCase{"json_trailing_comma", R"([{"lladdr":"9c:60:37:2e:5a:58",}])",
                   R"([{"lladdr":"9c:60:37:2e:5a:58",}])"},
        LookupCase{"json_unclosed", "{\"lladdr\":\"9c:60:37:2e:5a:58\"\n",
                   "{\"lladdr\":\"9c:60:37:2e:5a:58\"\n"},
        // `\9` is no escape: the JSON ends at the backslash, and what follows is a table's
        // text from there on.
        LookupCase{"json_ends_at_a_wrong_escape", "{\"a\": \"\\9c:60:35:2c:58:58\"}\n",
                   "{\"a\": \"\\9c:60:35:2c:58:58\"}    N0CALL port 2\n"},
        LookupCase{"json_ends_at_a_word_that_is_none",
                   "{\"a\": xull, \"mac\": \"9c:60:35:2c:58:58\"}\n",
                   "{\"a\": xull, \"mac\": \"9c:60:35:2c:58:58\"}    N0CALL port 2\n"},
        // A key spelt with escapes is the same key: the object has its "station" already.
        LookupCase{"json_escaped_station_key",
                   "{\"mac\": \"9c:60:35:2c:58:58\", \"statio\\u006E\": 1}\n",
                   "{\"mac\": \"9c:60:35:2c:58:58\", \"statio\\u006E\": 1}\n"},
        // The new member goes on the key's line's indentation and line end, whatever lies
        // between the key and its value.
        LookupCase{"json_value_on_the_next_line", "{\n  \"mac\":\n      \"9c:60:35:2c:58:58\"\n}\n",
                   "{\n  \"mac\":\n      \"9c:60:35:2c:58:58\",\n  \"station\": {\"callsign\": "
                   "\"N0CALL\", \"ssid\": 0, \"port\": 2}\n}\n"},
        LookupCase{"json_blank_line_before_the_value",
                   "{\n  \"mac\":\n\n    \"9c:60:35:2c:58:58\"\n}\n",
                   "{\n  \"mac\":\n\n    \"9c:60:35:2c:58:58\",\n  \"station\": {\"callsign\": "
                   "\"N0CALL\", \"ssid\": 0, \"port\": 2}\n}\n"},
        LookupCase{"json_key_line_ends_in_crlf", "{\r\n  \"mac\":\n  \"9c:60:35:2c:58:58\"\n}\n",
                   "{\r\n  \"mac\":\n  \"9c:60:35:2c:58:58\",\r\n  \"station\": {\"callsign\": "
                   "\"N0CALL\", \"ssid\": 0, \"port\": 2}\n}\n"},
        // A lone CR is no line end: neither spaces nor a token after it make the next LF a
        // CR LF.
        LookupCase{"json_lone_cr_then_spaces",
                   "{\"a\": 1,\r  \n  \"mac\": \"9c:60:35:2c:58:58\"\n}\n",
                   "{\"a\": 1,\r  \n  \"mac\": \"9c:60:35:2c:58:58\",\n  \"station\": "
                   "{\"callsign\": \"N0CALL\", \"ssid\": 0, \"port\": 2}\n}\n"},
        LookupCase{"json_lone_cr_then_a_token",
                   "{\"a\": 1,\r\"b\": 2,\n  \"mac\": \"9c:60:35:2c:58:58\"\n}\n",
                   "{\"a\": 1,\r\"b\": 2,\n  \"mac\": \"9c:60:35:2c:58:58\",\n  \"station\": "
                   "{\"callsign\": \"N0CALL\", \"ssid\": 0, \"port\": 2}\n}\n"},
        LookupCase{"json_address_not_a_member",
                   R"(["9c:60:37:2e:5a:58",{"a":["9c:60:37:2e:5a:58"]}])",
                   R"(["9c:60:37:2e:5a:58",{"a":["9c:60:37:2e:5a:58"]}])"},
        LookupCase{"utf16le_arp_a",
                   utf16le("\r\nInterface: 44.131.91.1 --- 0x3\r\n  44.131.91.2    "
                           "9c-60-37-2e-5a-58     static\r\n"),
                   utf16le("\r\nInterface: 44.131.91.1 --- 0x3\r\n  44.131.91.2    "
                           "9c-60-37-2e-5a-58     static    N0CALL-7 port 2\r\n")},
        LookupCase{"utf16le_json", utf16le("{\"a\": \"8e-68-2c-30-34-00\"}"),
                   utf16le("{\"a\": \"8e-68-2c-30-34-00\", \"station\": {\"callsign\": "
                           "\"G4ABC\", \"ssid\": 0, \"port\": 1}}")},
        LookupCase{"utf16le_beyond_ascii_and_odd_length",
                   "\xFF\xFE\xE9\0=\xD8\0\xDE 9c:60:37:2e:5a:58\0\xD8\x41"s,
                   "\xFF\xFE\xE9\0=\xD8\0\xDE 9c:60:37:2e:5a:58\0\xD8\x41"s},
        // UTF-16BE, as some Windows tools save it: read and written back in its own order.
        LookupCase{"utf16be", utf16be("9c:60:37:2e:5a:58\n"),
                   utf16be("9c:60:37:2e:5a:58    N0CALL-7 port 2\n")},
        // Runs that are no address: an IPv4 address run on into one, mixed separators in the
        // BSD form, an empty group; and a two-character callsign is no amateur shape.
        LookupCase{
            "no_address_runs",
            "1.2.3.4.5.9c:60:37:2e:5a:58\n96:62-2c:1:0:0\n96:62:2c:1::0\n62:82:00:00:00:00\n",
            "1.2.3.4.5.9c:60:37:2e:5a:58\n96:62-2c:1:0:0\n96:62:2c:1::0\n62:82:00:00:00:00\n"},
        // An odd last byte stays last, after the last station's names.
        LookupCase{"utf16le_odd_byte_after_names", utf16le("9c:60:37:2e:5a:58") + "A",
                   utf16le("9c:60:37:2e:5a:58    N0CALL-7 port 2") + "A"},
        LookupCase{"only_blanks", "   \n", "   \n"}, LookupCase{"one_byte", "x", "x"},
        LookupCase{"utf8_byte_order_mark",
                   "\xEF\xBB\xBF"
                   "9c:60:37:2e:5a:58\n",
                   "\xEF\xBB\xBF"
                   "9c:60:37:2e:5a:58    N0CALL-7 port 2\n"},
        // Ordinary network cards that decode as some station are named only with --all.
        LookupCase{"vendor_addresses", "90:9a:77:7d:67:64 40:b0:34:12:34:56 82:84:34:38:3c:40\n",
                   "90:9a:77:7d:67:64 40:b0:34:12:34:56 82:84:34:38:3c:40\n"},
        LookupCase{"vendor_addresses_all",
                   "90:9a:77:7d:67:64 40:b0:34:12:34:56 82:84:34:38:3c:40\n",
                   "90:9a:77:7d:67:64 40:b0:34:12:34:56 82:84:34:38:3c:40    HMSUOO-5 port 8,  "
                   "XC3CK-10 port 1, ABCDEF port 1\n",
                   {"-a"}},
        LookupCase{"empty", "", ""},
        LookupCase{"two_on_a_line", "9c:60:37:2e:5a:58 96-62-2C-01-00-00\n",
                   "9c:60:37:2e:5a:58 96-62-2C-01-00-00    N0CALL-7 port 2, K1A port 3\n"},
        LookupCase{"address_ends_the_input", "9c:60:37:2e:5a:58",
                   "9c:60:37:2e:5a:58    N0CALL-7 port 2"},
        LookupCase{"short_input_without_line_end", "x 9c:60:37:2e:5a:58 y",
                   "x 9c:60:37:2e:5a:58 y    N0CALL-7 port 2"},
        LookupCase{"separator_second_byte", "x-y 9c:60:37:2e:5a:58\n",
                   "x-y 9c:60:37:2e:5a:58    N0CALL-7 port 2\n"},
        LookupCase{"lone_cr_is_no_line_end", "a\rb 9c:60:37:2e:5a:58\rc\n",
                   "a\rb 9c:60:37:2e:5a:58\rc    N0CALL-7 port 2\n"},
        LookupCase{"names_before_every_cr", "9c:60:37:2e:5a:58\r\r\nb\r\r\r\n",
                   "9c:60:37:2e:5a:58    N0CALL-7 port 2\r\r\nb\r\r\r\n"},
        LookupCase{"cr_at_end_of_input", "9c:60:37:2e:5a:58\r",
                   "9c:60:37:2e:5a:58\r    N0CALL-7 port 2"},
        LookupCase{"nul_and_high_bytes_pass_through", "\0\xFF 9c:60:37:2e:5a:58 \x80\n\0"s,
                   "\0\xFF 9c:60:37:2e:5a:58 \x80    N0CALL-7 port 2\n\0"s},
        LookupCase{"long_line", long_line() + "\r\n",
                   long_line() + "    G4ABC port 1, K1A port 3, N0CALL-7 port 2\r\n"},
        LookupCase{"left_alone", kNotStationAddresses, kNotStationAddresses, {"--all"}}),
    [](const testing::TestParamInfo<LookupCase>& param_info) { return param_info.param.name; });

// The JSON the lookup writes is JSON to a real parser too.
TEST(LookupJson, StaysValidJson) {
  if (program.crlf_line_ends) {
    GTEST_SKIP() << "the same bytes as the native run, which checks them";
  }
  for (const std::string& text : {kIpJsonCompact, kIpJsonPretty, kPowerShellJson}) {
    const ChildResult annotated = run_lookup_with({"--all"}, text);
    ASSERT_EQ(annotated.exit_status, 0);
    const ChildResult parsed = run_child(
        {"python3", "-c", "import json, sys; json.load(sys.stdin); print('valid')"}, annotated.out);
    EXPECT_EQ(parsed.out, "valid\n") << annotated.out << parsed.err;
  }
}

// Lines of every length around the size the input is read in, so that addresses, CR LF line
// ends and runs of hex digits fall across every kind of boundary.
TEST(Lookup, StreamsAcrossEveryBoundary) {
  std::string text;
  std::uint32_t state = 99;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const char* const pieces[] = {"9c:60:37:2e:5a:58",
                                "8e-68-2c-30-34-00",
                                "9c60.372e.5a58",
                                "8e682c-303400",
                                "96:62:2c:1:0:0",
                                "\r",
                                "\r\n",
                                "\n",
                                " ",
                                "ab",
                                "12:34",
                                "-",
                                ".",
                                ":",
                                "x",
                                "0"};
  while (text.size() < 600000) {
    text += pieces[next(sizeof pieces / sizeof pieces[0])];
    if (next(50) == 0) {
      text += std::string(next(70000), next(2) == 0 ? 'c' : '.');
    }
  }
  const ChildResult result = run_lookup(text);
  ASSERT_FALSE(result.timed_out);
  EXPECT_TRUE(result.out == annotated_whole(text)) << "output differs from the whole-text reading";
  EXPECT_EQ(result.exit_status, 0);
}

// The input is read 64 KiB at a time: an address and CR LF line ends at every offset around
// that size.
TEST(Lookup, StreamsAcrossTheFirstReadAtEveryOffset) {
  for (std::size_t length = 65500; length < 65560; ++length) {
    const std::string text =
        std::string(length, 'x') + " 9c:60:37:2e:5a:58\r\r\n8e-68-2c-30-34-00\r\n\r\n";
    const ChildResult result = run_lookup(text);
    ASSERT_EQ(result.out, annotated_whole(text)) << length;
  }
}

// A run that an IPv4 address begins is no address however it goes on, even where the first
// read ends right after the IPv4 address and the rest would be one. The leading run of
// zeros, 11 to 21 long, sets where the lookup looks first in what follows.
TEST(Lookup, KeepsARunPassedOverAcrossTheFirstRead) {
  const std::string line = " 44.131.91.1" + std::string("9c:60:37:2e:5a:58\n");
  for (std::size_t zeros = 11; zeros <= 21; ++zeros) {
    std::string text = std::string(zeros, '0') + " ";
    text += std::string(65536 - 12 - text.size(), 'x') + line;
    const ChildResult result = run_lookup(text);
    ASSERT_TRUE(result.out == text) << "named within a run passed over, zeros: " << zeros;
  }
}

// With --list, the lists' stations are named, tactical names and the broadcast too, and no
// other address, whatever its shape; in a table, in JSON and in UTF-16 alike.
TEST(LookupList, NamesTheListsStationsAndNoOther) {
  TempFiles files;
  const std::string net =
      files.write("net.txt",
                  "# the net\r\nN0CALL-7 2 44.131.91.2\r\nBBS 1 44.131.91.10\r\n"
                  "\r\nQST 2 44.131.255.255  # everyone\r\n");
  const std::string more = files.write("more.txt", "g4xyz-12 2 44.131.16.2\n");
  // N0CALL-7, BBS, QST, G4XYZ-12 from the second list; G4ABC port 1, a callsign's shape that
  // no list has; an address of no station.
  const std::string table =
      "9c:60:37:2e:5a:58 84:84:74:00:00:00\nff:ff:ff:ff:ff:ff 8e:68:89:8c:92:02\n"
      "8e:68:2c:30:34:00 00:11:22:33:44:55\n";
  const struct {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"table", table,
       "9c:60:37:2e:5a:58 84:84:74:00:00:00    N0CALL-7 port 2, BBS port 1\n"
       "ff:ff:ff:ff:ff:ff 8e:68:89:8c:92:02    QST (broadcast), G4XYZ-12 port 2\n"
       "8e:68:2c:30:34:00 00:11:22:33:44:55\n"},
      {"json", "[{\"lladdr\": \"84:84:74:00:00:00\"}, {\"lladdr\": \"8e:68:2c:30:34:00\"}]",
       "[{\"lladdr\": \"84:84:74:00:00:00\", \"station\": {\"callsign\": \"BBS\", \"ssid\": 0, "
       "\"port\": 1}}, {\"lladdr\": \"8e:68:2c:30:34:00\"}]"},
      {"utf16", utf16le("84-84-74-00-00-00 8e-68-2c-30-34-00\r\n"),
       utf16le("84-84-74-00-00-00 8e-68-2c-30-34-00    BBS port 1\r\n")},
  };
  for (const auto& c : cases) {
    const ChildResult result = run_lookup_with({"--list", net, "-l", more}, c.input);
    EXPECT_EQ(result.out, c.output) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(result.exit_status, 0) << c.name;
  }
}

// With --list, a row that pairs an IP address with a station otherwise than the lists do is
// told beside the station's name: the IP address given to another station, or the station given
// another address. Every table form the lookup reads rows of, JSON in both key orders and its
// layouts; a row that agrees, one of an IPv6 address, and a row whose IP address went with the
// piece before, alike.
TEST(LookupList, TellsARowThatDisagreesWithTheLists) {
  TempFiles files;
  const std::string net = files.write("net.txt",
                                      "N0CALL-1 1 44.0.0.3\nK1ABC-5 1 44.0.0.5\nBBS 1 44.0.0.10\n"
                                      "G4XYZ 3 223.131.191.103\n");
  const std::string given_another =
      "    K1ABC-5 port 1; the list gives 44.0.0.3 to N0CALL-1 port 1";
  const std::string far(kRowAddressLookBack, ' ');
  // The look back is 256 bytes, as the man page says: "44.0.0.3" and these begin it.
  const std::string edge(248, ' ');
  const std::string filler(65536 - 20, '#');
  const struct {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"ip neigh",
       "44.0.0.3 dev radio0 lladdr 9c:60:36:2c:58:58 PERMANENT\n"
       "44.0.0.3 dev radio0 lladdr 96:62:2e:30:36:00 PERMANENT\n"
       "44.0.0.7 dev radio0 lladdr 96:62:2e:30:36:00 REACHABLE\n"
       "fe80::1 dev radio0 lladdr 96:62:2e:30:36:00 router STALE\n",
       "44.0.0.3 dev radio0 lladdr 9c:60:36:2c:58:58 PERMANENT    N0CALL-1 port 1\n"
       "44.0.0.3 dev radio0 lladdr 96:62:2e:30:36:00 PERMANENT" +
           given_another +
           "\n44.0.0.7 dev radio0 lladdr 96:62:2e:30:36:00 REACHABLE    K1ABC-5 port 1; the "
           "list gives it 44.0.0.5\n"
           "fe80::1 dev radio0 lladdr 96:62:2e:30:36:00 router STALE    K1ABC-5 port 1\n"},
      {"arp -n", "44.0.0.3                 ether   96:62:2e:30:36:00   CM   radio0\n",
       "44.0.0.3                 ether   96:62:2e:30:36:00   CM   radio0" + given_another + "\n"},
      {"windows", "  44.0.0.3            96-62-2e-30-36-00     static\r\n",
       "  44.0.0.3            96-62-2e-30-36-00     static" + given_another + "\r\n"},
      {"bsd", "? (44.0.0.3) at 96:62:2e:30:36:00 on em0 [ethernet]\n",
       "? (44.0.0.3) at 96:62:2e:30:36:00 on em0 [ethernet]" + given_another + "\n"},
      {"cisco", "Internet  44.0.0.3    0   9662.2e30.3600  ARPA   Ethernet0\n",
       "Internet  44.0.0.3    0   9662.2e30.3600  ARPA   Ethernet0" + given_another + "\n"},
      // The IP address on the line before is not this row's.
      {"an address on another line", "44.0.0.3\n96:62:2e:30:36:00\n",
       "44.0.0.3\n96:62:2e:30:36:00    K1ABC-5 port 1\n"},
      // Far enough before the station's address, it is no longer the row's.
      {"an address too far before", "44.0.0.3" + far + "96:62:2e:30:36:00\n",
       "44.0.0.3" + far + "96:62:2e:30:36:00    K1ABC-5 port 1\n"},
      // At the look back's very edge it is the row's; a byte further, no longer.
      {"an address at the look back's edge", "44.0.0.3" + edge + "96:62:2e:30:36:00\n",
       "44.0.0.3" + edge + "96:62:2e:30:36:00" + given_another + "\n"},
      {"an address a byte past the edge", "44.0.0.3 " + edge + "96:62:2e:30:36:00\n",
       "44.0.0.3 " + edge + "96:62:2e:30:36:00    K1ABC-5 port 1\n"},
      {"a row over two pieces", filler + "\n44.0.0.3 dev radio0 lladdr 96:62:2e:30:36:00\n",
       filler + "\n44.0.0.3 dev radio0 lladdr 96:62:2e:30:36:00" + given_another + "\n"},
      // An IP address as long as they come, in the piece before its station's.
      {"a row over two pieces, its address fifteen bytes long",
       filler + "\n223.131.191.103 dev radio0 lladdr 96:62:2e:30:36:00\n",
       filler + "\n223.131.191.103 dev radio0 lladdr 96:62:2e:30:36:00    K1ABC-5 port 1; the "
                "list gives 223.131.191.103 to G4XYZ port 3\n"},
      {"json",
       "[{\"dst\":\"44.0.0.3\",\"lladdr\":\"96:62:2e:30:36:00\"},"
       "{\"lladdr\":\"96:62:2e:30:36:00\",\"dst\":\"44.0.0.5\"}]",
       "[{\"dst\":\"44.0.0.3\",\"lladdr\":\"96:62:2e:30:36:00\", \"station\": {\"callsign\": "
       "\"K1ABC\", \"ssid\": 5, \"port\": 1}, \"listed\": {\"ip\": \"44.0.0.3\", \"callsign\": "
       "\"N0CALL\", \"ssid\": 1, \"port\": 1}},"
       "{\"lladdr\":\"96:62:2e:30:36:00\", \"station\": {\"callsign\": \"K1ABC\", \"ssid\": 5, "
       "\"port\": 1},\"dst\":\"44.0.0.5\"}]"},
      {"powershell json",
       "[\n  {\n    \"LinkLayerAddress\": \"96-62-2E-30-36-00\",\n    \"IPAddress\": "
       "\"44.0.0.9\"\n  }\n]\n",
       "[\n  {\n    \"LinkLayerAddress\": \"96-62-2E-30-36-00\",\n    \"station\": "
       "{\"callsign\": \"K1ABC\", \"ssid\": 5, \"port\": 1},\n    \"listed\": {\"ip\": "
       "\"44.0.0.5\", \"callsign\": \"K1ABC\", \"ssid\": 5, \"port\": 1},\n    "
       "\"IPAddress\": \"44.0.0.9\"\n  }\n]\n"},
  };
  for (const auto& c : cases) {
    const ChildResult result = run_lookup_with({"--list", net}, c.input);
    EXPECT_EQ(result.out, c.output) << c.name;
    EXPECT_EQ(result.exit_status, 0) << c.name;
  }
  // Without a list, nothing is held against one.
  EXPECT_EQ(run_lookup("44.0.0.3 dev radio0 lladdr 96:62:2e:30:36:00\n").out,
            "44.0.0.3 dev radio0 lladdr 96:62:2e:30:36:00    K1ABC-5 port 1\n");
}

// A wrong list, or one that cannot be read, is said before anything is written: exit 1.
TEST(LookupList, AWrongListIsSaidAndNothingIsWritten) {
  TempFiles files;
  const std::string good = files.write("good.txt", "N0CALL-7 2 44.131.91.2\n");
  const std::string wrong = files.write("wrong.txt", "N0CALL-7 2 44.131.91.2\nAB 99 44.0.0.1\n");
  const std::string missing = files.folder() + "/missing.txt";
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"--list", wrong}, wrong + ":2: port is not a number from 1 to 16: '99'\n"},
      {{"-l", good, "-l", missing},
       "callsign-arp-lookup: " + missing + ": No such file or directory\n"},
      // The lists are one list: an address given twice is said at its second line.
      {{"-l", good, "-l", good},
       good + ":1: IP address given already at " + good + ":1: '44.131.91.2'\n"},
  };
  for (const auto& c : cases) {
    const ChildResult result = run_lookup_with(c.arguments, "9c:60:37:2e:5a:58\n");
    EXPECT_EQ(result.out, "") << c.errors;
    EXPECT_EQ(result.err, console_text(c.errors));
    EXPECT_EQ(result.exit_status, 1) << c.errors;
  }
  const ChildResult both = run_lookup_with({"--all", "--list", good}, "");
  EXPECT_EQ(both.err, console_text("callsign-arp-lookup: --list names the lists' stations alone: "
                                   "it takes no --all\nTry 'callsign-arp-lookup --help' for more "
                                   "information.\n"));
  EXPECT_EQ(both.exit_status, 2);
}

TEST(LookupFiles, AreReadInOrderAsOneStream) {
  TempFiles files;
  const std::string first = files.write("first.txt", "a 9c:60:37:2e");
  const std::string second = files.write("second.txt", ":5a:58\nb\n");
  const ChildResult result = run_lookup_with({first, "-", second}, " 8e:68:2c:30:34:00 c ");
  EXPECT_EQ(result.out, "a 9c:60:37:2e 8e:68:2c:30:34:00 c :5a:58    G4ABC port 1\nb\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(LookupFiles, OneThatFailsIsReportedAndTheOthersStillPass) {
  TempFiles files;
  const std::string table = files.write("table.txt", "9c:60:37:2e:5a:58\n");
  const std::string missing = files.folder() + "/missing.txt";
  const ChildResult result = run_lookup_with({missing, table}, "");
  EXPECT_EQ(result.out, "9c:60:37:2e:5a:58    N0CALL-7 port 2\n");
  EXPECT_EQ(result.err,
            console_text("callsign-arp-lookup: " + missing + ": No such file or directory\n"));
  EXPECT_EQ(result.exit_status, 1);

  // A folder opens on some systems and fails at its first read on others; either way it is
  // said as a folder.
  const ChildResult folder = run_lookup_with({files.folder()}, "");
  EXPECT_EQ(folder.err,
            console_text("callsign-arp-lookup: " + files.folder() + ": Is a directory\n"));
  EXPECT_EQ(folder.exit_status, 1);
}

TEST(LookupCommandLine, AnswersAndRefusesAsGnuToolsDo) {
  ChildResult result = run_lookup_with({"--help"}, "");
  EXPECT_TRUE(
      result.out.starts_with(console_text("Usage: callsign-arp-lookup [OPTION]... [FILE]...\n")));
  EXPECT_EQ(result.exit_status, 0);

  const struct {
    std::string option;
    std::string error;
  } refusals[] = {
      {"-x", "invalid option -- 'x'"},
      {"-ax", "invalid option -- 'x'"},
      {"--frobnicate", "unrecognized option '--frobnicate'"},
      {"--all=1", "option '--all' doesn't allow an argument"},
      {"-\x1b", "invalid option -- $'\\033'"},
      {"--\x1b[2J", "unrecognized option '--'$'\\033''[2J'"},
  };
  for (const auto& refusal : refusals) {
    result = run_lookup_with({refusal.option}, "9c:60:37:2e:5a:58\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("callsign-arp-lookup: " + refusal.error +
                                       "\nTry 'callsign-arp-lookup --help' for more "
                                       "information.\n"));
    EXPECT_EQ(result.exit_status, 2);
  }

  // After "--" an operand that looks like an option is a file.
  result = run_lookup_with({"--", "-x"}, "");
  EXPECT_EQ(result.err, console_text("callsign-arp-lookup: -x: No such file or directory\n"));
  EXPECT_EQ(result.exit_status, 1);
}

// Lost output is a failure however little or much of it there was: stdio writes a chunk of
// 4 KiB or more at once, and then only the stream's error flag remembers the loss.
TEST(LookupOutput, LostOutputIsAFailureWithItsReason) {
  ChildOptions full;
  full.output = {StreamSetup::Kind::kPath, "/dev/full"};
  for (const std::size_t size : {std::size_t{20}, std::size_t{5000}, std::size_t{300000}}) {
    const ChildResult result = run_lookup_with({}, std::string(size, 'x'), full);
    EXPECT_EQ(result.exit_status, 1) << size;
    EXPECT_EQ(result.err,
              console_text("callsign-arp-lookup: write error: No space left on device\n"));
  }
}

// Output lost while the input stays open ends the run at once, not at the input's end: a live
// table never ends.
TEST(LookupOutput, LostOutputEndsARunWhoseInputStaysOpen) {
  std::vector<std::string> command = {"sh", "-c", "exec \"$@\" 2>&1 >/dev/full", "sh"};
  command.insert(command.end(), program.lookup_command.begin(), program.lookup_command.end());
  InteractiveChild lookup(command);
  lookup.type("9c:60:35:2c:58:58\n");
  EXPECT_EQ(lookup.wait_for_exit(program.allowance), 1);
  EXPECT_EQ(lookup.output(),
            console_text("callsign-arp-lookup: write error: No space left on device\n"));
}

// Fed over a pipe a line at a time, each annotated line comes out before the next is written.
TEST(LookupLive, EachLineIsWrittenAsItComes) {
  InteractiveChild lookup(program.lookup_command);
  const std::string crlf = "\r\n";
  // A first read too short to tell a byte order mark, but that begins none, is not held.
  lookup.type("a\n");
  EXPECT_TRUE(lookup.wait_for_output_ending("a\n", program.allowance)) << lookup.output();
  lookup.type("44.131.91.2 9c:60:37:2e:5a:58" + crlf);
  EXPECT_TRUE(lookup.wait_for_output_ending(
      "44.131.91.2 9c:60:37:2e:5a:58    N0CALL-7 port 2" + crlf, program.allowance))
      << lookup.output();
  lookup.type("44.131.91.3 8e:68:2c:30:34:00" + crlf);
  EXPECT_TRUE(lookup.wait_for_output_ending("44.131.91.3 8e:68:2c:30:34:00    G4ABC port 1" + crlf,
                                            program.allowance))
      << lookup.output();
  lookup.end_input();
  EXPECT_EQ(lookup.wait_for_exit(program.allowance), 0);
}

// On a terminal one Ctrl-D at the start of a line ends the input.
TEST(LookupTerminal, OneEndOfInputEndsIt) {
  if (program.crlf_line_ends) {
    GTEST_SKIP() << "Wine gives a Windows program no terminal of its own to read from";
  }
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& word : program.lookup_command) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  const auto read_until = [&](const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + program.allowance;
    while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd = {terminal, POLLIN, 0};
      if (poll(&fd, 1, 50) > 0) {
        char buffer[512];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) {
          break;
        }
        seen.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return seen.find(text) != std::string::npos;
  };
  const std::string line = "9c:60:37:2e:5a:58\n";
  ASSERT_EQ(write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  // The terminal echoes the line, then the lookup writes it back named.
  EXPECT_TRUE(read_until("9c:60:37:2e:5a:58    N0CALL-7 port 2\r\n")) << seen;
  ASSERT_EQ(write(terminal, "\x04", 1), 1);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + program.allowance;
  while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    read_until("never");
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "one Ctrl-D did not end the input";
  }
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Addresses that the dialogue printed, looked up, give back the station that was asked for.
TEST(Lookup, NamesTheStationTheDialogueWasAskedFor) {
  const char* const callsigns[] = {"A", "K1", "N0C", "AB1C", "X1Y2Z", "ABCDEF", "9Z9Z9Z"};
  // Every SSID and every port appears with every callsign length; fewer runs where each is slow.
  const int step = program.quiet_period.count() > 500 ? 5 : 1;
  std::string dialogues;
  std::vector<std::string> expected;
  int n = 0;
  for (const char* callsign : callsigns) {
    for (int ssid = 0; ssid < 16; ++ssid) {
      for (int port = 1; port <= 16; port += 4) {
        if (n++ % step != 0) {
          continue;
        }
        const int port_answer = 1 + (port - 1 + ssid) % 16;
        std::string answers = callsign;
        answers += '-';
        answers += std::to_string(ssid) + "\n" + std::to_string(port_answer) + "\n44.0.0.1\n\n";
        const ChildResult run = run_program(answers);
        ASSERT_EQ(run.exit_status, 0);
        dialogues += run.out;
        std::string station = callsign;
        if (ssid != 0) {
          station += '-';
          station += std::to_string(ssid);
        }
        expected.push_back(station + " port " + std::to_string(port_answer));
      }
    }
  }
  const ChildResult result = run_lookup_with({"--all"}, dialogues);
  ASSERT_EQ(result.exit_status, 0);
  // Each dialogue's two report lines name its station.
  std::size_t at = 0;
  for (const std::string& station : expected) {
    for (int line = 0; line < 2; ++line) {
      const std::size_t found = result.out.find("    " + station, at);
      ASSERT_NE(found, std::string::npos) << station;
      at = found + 1;
    }
  }
}

}  // namespace

namespace {

const std::string kMember = "\"b\": \"9c:60:37:2e:5a:58\"";
const std::string kNamed =
    kMember + ", \"station\": {\"callsign\": \"N0CALL\", \"ssid\": 7, \"port\": 2}";
const std::string kLineNames = "    N0CALL-7 port 2";

// JSON checked as it streams: valid JSON gets its members; at the first byte that breaks the
// grammar, the rest is a table, named the table way.
INSTANTIATE_TEST_SUITE_P(
    JsonRule, Lookup,
    testing::Values(
        LookupCase{"null_beside", "{\"a\": null, " + kMember + "}",
                   "{\"a\": null, " + kNamed + "}"},
        LookupCase{"escaped_slash", "{\"a\": \"\\/\", " + kMember + "}",
                   "{\"a\": \"\\/\", " + kNamed + "}"},
        LookupCase{"numbers", "{\"a\": [1.5, 1E5, -1, 0, -0.0e+1], " + kMember + "}",
                   "{\"a\": [1.5, 1E5, -1, 0, -0.0e+1], " + kNamed + "}"},
        LookupCase{"empty_array_beside", "{\"a\": [], " + kMember + "}",
                   "{\"a\": [], " + kNamed + "}"},
        LookupCase{"leading_blank", " \n{" + kMember + "}", " \n{" + kNamed + "}"},
        LookupCase{
            "tab_indented", "{\n\t" + kMember + "\n}\n",
            "{\n\t" + kMember +
                ",\n\t\"station\": {\"callsign\": \"N0CALL\", \"ssid\": 7, \"port\": 2}\n}\n"},
        // The key's line and indentation, where its value is on a line of its own.
        LookupCase{"value_on_the_next_line", "{\n  \"b\"\n    : \"9c:60:37:2e:5a:58\"\n}\n",
                   "{\n  \"b\"\n    : \"9c:60:37:2e:5a:58\",\n  \"station\": {\"callsign\": "
                   "\"N0CALL\", \"ssid\": 7, \"port\": 2}\n}\n"},
        LookupCase{"crlf_indented", "{\r\n  " + kMember + ",\r\n  \"c\": 1\r\n}\r\n",
                   "{\r\n  " + kMember +
                       ",\r\n  \"station\": {\"callsign\": \"N0CALL\", \"ssid\": 7, \"port\": 2},"
                       "\r\n  \"c\": 1\r\n}\r\n"},
        LookupCase{
            "json_lines", "{\"b\":\"9c:60:37:2e:5a:58\"}\n{\"b\":\"8e-68-2c-30-34-00\"}\n",
            "{\"b\":\"9c:60:37:2e:5a:58\", \"station\": {\"callsign\": \"N0CALL\", \"ssid\": "
            "7, \"port\": 2}}\n{\"b\":\"8e-68-2c-30-34-00\", \"station\": {\"callsign\": "
            "\"G4ABC\", \"ssid\": 0, \"port\": 1}}\n"},
        // No member name twice: an object with a "station" of its own, before or after, and
        // the second address of an object, get none.
        LookupCase{"station_after", "{" + kMember + ", \"station\": 1}",
                   "{" + kMember + ", \"station\": 1}"},
        LookupCase{"station_before", "{\"station\": 1, " + kMember + "}",
                   "{\"station\": 1, " + kMember + "}"},
        LookupCase{"station_escaped", "{" + kMember + ", \"st\\u0061tion\": 1}",
                   "{" + kMember + ", \"st\\u0061tion\": 1}"},
        LookupCase{"annotated_again", "{" + kNamed + "}", "{" + kNamed + "}"},
        LookupCase{"two_addresses", "{" + kMember + ", \"c\": \"8e-68-2c-30-34-00\"}",
                   "{" + kNamed + ", \"c\": \"8e-68-2c-30-34-00\"}"},
        // A fault: what came before stays as it came, the rest is a table.
        LookupCase{"tab_in_a_string", "{\"a\": \"x\ty\", " + kMember + "}",
                   "{\"a\": \"x\ty\", " + kMember + "}" + kLineNames},
        LookupCase{"bad_unicode_escape", "{\"a\": \"\\u00eZ\", " + kMember + "}",
                   "{\"a\": \"\\u00eZ\", " + kMember + "}" + kLineNames},
        LookupCase{"minus_alone", "{\"a\": -, " + kMember + "}",
                   "{\"a\": -, " + kMember + "}" + kLineNames},
        LookupCase{"leading_zero", "{\"a\": 01, " + kMember + "}",
                   "{\"a\": 01, " + kMember + "}" + kLineNames},
        LookupCase{"value_then_text", "{" + kMember + "} x", "{" + kNamed + "} x"},
        LookupCase{"comma_after_a_value", "[1], 9c:60:37:2e:5a:58\n",
                   "[1], 9c:60:37:2e:5a:58" + kLineNames + "\n"},
        LookupCase{"no_blank_between_values", "[][{" + kMember + "}]",
                   "[][{" + kMember + "}]" + kLineNames},
        LookupCase{
            "ip_monitor", "[NEIGH]44.131.91.3 dev v0 lladdr 9c:60:37:2e:5a:58 PERMANENT\n",
            "[NEIGH]44.131.91.3 dev v0 lladdr 9c:60:37:2e:5a:58 PERMANENT" + kLineNames + "\n"},
        LookupCase{"ip_ts_monitor",
                   "[2026-12-19T00:14:31.714048] 44.131.91.3 dev v0 lladdr 9c:60:37:2e:5a:58 "
                   "PERMANENT\n[ax0]\n8e-68-2c-30-34-00\n",
                   "[2026-12-19T00:14:31.714048] 44.131.91.3 dev v0 lladdr 9c:60:37:2e:5a:58 "
                   "PERMANENT" +
                       kLineNames + "\n[ax0]\n8e-68-2c-30-34-00    G4ABC port 1\n"},
        LookupCase{"kernel_log", "[    0.000000] Linux version 6.1 9c:60:37:2e:5a:58\n",
                   "[    0.000000] Linux version 6.1 9c:60:37:2e:5a:58" + kLineNames + "\n"}),
    [](const testing::TestParamInfo<LookupCase>& param_info) { return param_info.param.name; });

// An object that stays open too long after its address gets no member: what follows the
// address is held only so far.
TEST(LookupJson, HoldsNoMoreThanItsLimit) {
  const std::string filler = "\"c\": \"" + std::string(70000, 'x') + "\"";
  const std::string text = "[{" + kMember + ", " + filler + "}, {" + kMember + ", \"c\": 1}]";
  const ChildResult result = run_lookup(text);
  EXPECT_TRUE(result.out == "[{" + kMember + ", " + filler + "}, {" + kNamed + ", \"c\": 1}]");
}

}  // namespace

// callsign-arp-batch end to end: station lists in, ARP command lines out, or every wrong line
// reported and nothing written.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/hardware_address.h"
#include "lookup/address_forms.h"
#include "tests/support/dialogue_harness.h"
#include "tests/support/temp_files.h"

namespace {

using namespace std::string_literals;

// Starts the batch tool with `arguments` after the command words that the harness holds for it,
// and feeds `input` to its standard input. With no FILE among the arguments the tool reads its
// list from there, which is why the faults expected below name the list `-`. The default input is
// therefore an empty list, not a missing one.
ChildResult run_batch(const std::vector<std::string>& arguments, const std::string& input = "",
                      const ChildOptions& options = {}) {
  return run_command(with_arguments(program.batch_command, arguments), input, options);
}

// A comment line, a station, one in lower case with a comment after its fields, and the broadcast.
// The first station's address is 9c:60:37:2e:5a:58: N is 0x4E and 0 is 0x30, each shifted left by
// one. The other four letters count A as 11 and are shifted left by two, so C gives 0x34, A 0x2c
// and L 0x58. Their low two bits each hold an SSID bit above a bit of the port less one, lowest
// first: SSID 7 and port 2 add 3, 2, 2 and 0.
const std::string kSampleList =
    "# Our net on radio port 2\n"
    "N0CALL-7   2  44.131.91.2\n"
    "g4xyz-12   2  44.131.16.2   # lower case is fine\n"
    "QST        2  44.131.255.255\n";

// The forms just as the tool lists them when --format names none of them. Two tests compare whole
// messages with it, so a new form must be added here in the place the tool gives it. Where the
// literal is split has no effect on the text.
const std::string kFormList =
    "arp, ip, ip-batch, netsh, powershell, ethers, names, networkd, routeros, openwrt, vyos, "
    "cisco, "
    "jnos, bpq and freebsd";

// A station, a tactical name and the broadcast.
const std::string kEveryKind = "N0CALL-7 2 44.131.91.2\nBBS 1 44.131.91.10\nQST 2 44.131.255.255\n";

// One run that must succeed: the options, the list on standard input, and the whole of standard
// output with its line ends spelled \n. The name becomes part of the test's name, so it has to be
// unique in its suite and made of letters, digits and underscores.
struct ListCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string output;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ListCase's own namespace.
// A failing case is then shown by its name; without this the struct would be printed as its raw
// bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// Holds nothing, as each case runs a child process of its own and the cases share no state. The
// plain TESTs further down that are also named BatchList form a separate suite: the cases here are
// registered under the prefix Lists/.
class BatchList : public testing::TestWithParam<ListCase> {};

// Runs one case and compares all three results. The output is compared whole, so an extra line, a
// missing comment or a changed order of stations fails as surely as a wrong address does.
TEST_P(BatchList, WritesOneCommandPerStation) {
  const ListCase& c = GetParam();
  const ChildResult result = run_batch(c.arguments, c.input);
  // A child that ran out of time may have written just part of its output, so the test stops here
  // instead of reporting misleading differences.
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, console_text(c.output));
  // Standard error has to be empty as well: a warning beside the right commands fails the case.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// Each case is a test of its own, named by the lambda at the end. In every_ssid_and_port_bit,
// ABCDEF-15 16 sets all eight low bits, so the 34:38:3c:40 of ABCDEF 1 becomes 37:3b:3f:43. AB-1 1
// sets only the lowest SSID bit, 02 in the third byte. X1Y-07 shows that an SSID may be written
// with a leading zero, and qst-15 16 still gives the broadcast, since SSID and port play no part
// in that address. An empty list still gets the openwrt form's opening and closing lines.
INSTANTIATE_TEST_SUITE_P(
    Lists, BatchList,
    testing::Values(
        ListCase{"sample",
                 {},
                 kSampleList,
                 "ARP -s 44.131.91.2 9c:60:37:2e:5a:58\n"
                 "ARP -s 44.131.16.2 8e:68:89:8c:92:02\n"
                 "ARP -s 44.131.255.255 ff:ff:ff:ff:ff:ff\n"},
        ListCase{"hyphens",
                 {"--hyphens"},
                 kSampleList,
                 "ARP -s 44.131.91.2 9c-60-37-2e-5a-58\n"
                 "ARP -s 44.131.16.2 8e-68-89-8c-92-02\n"
                 "ARP -s 44.131.255.255 ff-ff-ff-ff-ff-ff\n"},
        ListCase{"interface",
                 {"--interface", "44.131.91.1"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -s 10.0.0.1 82:84:34:38:3c:40 44.131.91.1\n"},
        ListCase{"short_options_together",
                 {"-Hi44.131.91.1"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -s 10.0.0.1 82-84-34-38-3c-40 44.131.91.1\n"},
        ListCase{"delete",
                 {"--delete"},
                 kSampleList,
                 "ARP -d 44.131.91.2\nARP -d 44.131.16.2\nARP -d 44.131.255.255\n"},
        ListCase{"delete_on_interface",
                 {"-d", "--interface=44.0.0.1"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -d 10.0.0.1 44.0.0.1\n"},
        ListCase{"every_ssid_and_port_bit",
                 {},
                 "ABCDEF-15 16 1.2.3.4\nX1Y-07 3 1.2.3.5\nAB-1 1 1.2.3.6\nqst-15 16 1.2.3.7\n",
                 "ARP -s 1.2.3.4 82:84:37:3b:3f:43\nARP -s 1.2.3.5 b0:62:8e:03:02:00\n"
                 "ARP -s 1.2.3.6 82:84:02:00:00:00\nARP -s 1.2.3.7 ff:ff:ff:ff:ff:ff\n"},
        ListCase{"windows_file",
                 {},
                 "\xEF\xBB\xBF# made in Notepad\r\n\r\n  \t \r\nABCDEF\t1\t10.0.0.1\r\n"
                 "X1Y-7 3 10.0.0.2#no blank before the comment",
                 "ARP -s 10.0.0.1 82:84:34:38:3c:40\nARP -s 10.0.0.2 b0:62:8e:03:02:00\n"},
        ListCase{"empty", {}, "", ""},
        // Every CR before the LF is part of the line end.
        ListCase{"crs_before_the_line_end",
                 {},
                 "ABCDEF 1 44.1.1.1\r\r\r\n# note\r\r\nAB 1 44.1.1.2\r\r",
                 "ARP -s 44.1.1.1 82:84:34:38:3c:40\nARP -s 44.1.1.2 82:84:00:00:00:00\n"},
        // The forms of each system, to add and to delete.
        ListCase{"ip",
                 {"--format=ip", "--device=radio0"},
                 kSampleList,
                 "ip neigh replace 44.131.91.2 lladdr 9c:60:37:2e:5a:58 dev radio0 nud permanent"
                 "  # N0CALL-7 port 2\n"
                 "ip neigh replace 44.131.16.2 lladdr 8e:68:89:8c:92:02 dev radio0 nud permanent"
                 "  # G4XYZ-12 port 2\n"
                 "ip neigh replace 44.131.255.255 lladdr ff:ff:ff:ff:ff:ff dev radio0 nud "
                 "permanent  # QST (broadcast)\n"},
        // --station: the device's address first, as the kernel flushes the entries when it
        // changes; the station's own line left out.
        ListCase{"ip_station",
                 {"--format=ip", "--device=radio0", "--station=g4xyz-12 2"},
                 kSampleList,
                 "ip link set dev radio0 address 8e:68:89:8c:92:02  # this station: G4XYZ-12 "
                 "port 2\n"
                 "ip neigh replace 44.131.91.2 lladdr 9c:60:37:2e:5a:58 dev radio0 nud permanent"
                 "  # N0CALL-7 port 2\n"
                 "ip neigh replace 44.131.255.255 lladdr ff:ff:ff:ff:ff:ff dev radio0 nud "
                 "permanent  # QST (broadcast)\n"},
        ListCase{"ip_delete",
                 {"-f", "ip", "-D", "ax0", "-d"},
                 kSampleList,
                 "ip neigh del 44.131.91.2 dev ax0  # N0CALL-7 port 2\n"
                 "ip neigh del 44.131.16.2 dev ax0  # G4XYZ-12 port 2\n"
                 "ip neigh del 44.131.255.255 dev ax0  # QST (broadcast)\n"},
        // Linux allows a shell's special characters in a name: quoted, the shell reads none.
        ListCase{"ip_device_quoted_for_the_shell",
                 {"-fip", "-Dr;a$(x)'"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ip neigh replace 10.0.0.1 lladdr 82:84:34:38:3c:40 dev 'r;a$(x)'\\''' nud "
                 "permanent  # ABCDEF port 1\n"},
        // Linux's longest name; '@' a shell takes as itself, '$' it would read.
        ListCase{"ip_device_of_15_bytes_and_shell_characters",
                 {"-f", "ip", "-D", "abcdefghijklmno"},
                 "AB 1 10.0.0.1\n",
                 "ip neigh replace 10.0.0.1 lladdr 82:84:00:00:00:00 dev abcdefghijklmno nud "
                 "permanent  # AB port 1\n"},
        ListCase{"ip_device_with_an_at_sign_bare",
                 {"-f", "ip", "-D", "a@b", "-d"},
                 "AB 1 10.0.0.1\n",
                 "ip neigh del 10.0.0.1 dev a@b  # AB port 1\n"},
        // '=' and '_' are words to sh: no quotes, which ip -batch would not take off.
        ListCase{"ip_device_with_an_equals_sign_and_underscore_bare",
                 {"-f", "ip", "-D", "a=b_c"},
                 "AB 1 10.0.0.1\n",
                 "ip neigh replace 10.0.0.1 lladdr 82:84:00:00:00:00 dev a=b_c nud permanent"
                 "  # AB port 1\n"},
        // ip -batch takes a word that begins with a quote as quoted to the next one alike.
        ListCase{"ip_batch_device_beginning_with_a_double_quote",
                 {"-f", "ip-batch", "-D", "\"y"},
                 "AB 1 10.0.0.1\n",
                 "neigh replace 10.0.0.1 lladdr 82:84:00:00:00:00 dev '\"y' nud permanent # AB "
                 "port 1\n"},
        ListCase{"ip_batch_device_beginning_with_a_single_quote",
                 {"-f", "ip-batch", "-D", "'y", "-d"},
                 "AB 1 10.0.0.1\n",
                 "neigh flush to 10.0.0.1 dev \"'y\" nud permanent # AB port 1\n"},
        ListCase{"ip_batch_device_with_a_quote_inside",
                 {"-f", "ip-batch", "-D", "a'b\"", "-d"},
                 "AB 1 10.0.0.1\n",
                 "neigh flush to 10.0.0.1 dev a'b\" nud permanent # AB port 1\n"},
        // RouterOS's escapes write any name (and each byte beyond ASCII as \HH: below).
        ListCase{"routeros_device_escaped",
                 {"-f", "routeros", "-D", "a\"b\\$c? d", "-d"},
                 "AB 1 10.0.0.1\n",
                 "/ip arp remove [find where address=10.0.0.1 and interface=\"a\\\"b\\\\\\$c\\? "
                 "d\"]\n"},
        ListCase{"ip_device_with_a_dollar_quoted",
                 {"-f", "ip", "-D", "a$b", "-d"},
                 "AB 1 10.0.0.1\n",
                 "ip neigh del 10.0.0.1 dev 'a$b'  # AB port 1\n"},
        ListCase{
            "netsh",
            {"--format=netsh", "--device=Radio Link"},
            "N0CALL-7 2 44.131.91.2\n",
            "REM N0CALL-7 port 2\n"
            "netsh interface ipv4 set neighbors \"Radio Link\" 44.131.91.2 9c-60-37-2e-5a-58\n"},
        ListCase{"netsh_delete",
                 {"--format=netsh", "--device=Radio Link", "--delete"},
                 "N0CALL-7 2 44.131.91.2\n",
                 "REM N0CALL-7 port 2\n"
                 "netsh interface ipv4 delete neighbors \"Radio Link\" 44.131.91.2\n"},
        ListCase{"powershell",
                 {"--format=powershell", "--device=Radio Link"},
                 "N0CALL-7 2 44.131.91.2\n",
                 "Remove-NetNeighbor -InterfaceAlias 'Radio Link' -IPAddress 44.131.91.2 "
                 "-Confirm:$false -ErrorAction SilentlyContinue; New-NetNeighbor "
                 "-InterfaceAlias 'Radio Link' -IPAddress 44.131.91.2 -LinkLayerAddress "
                 "9c-60-37-2e-5a-58  # N0CALL-7 port 2\n"},
        ListCase{"powershell_station",
                 {"--format=powershell", "--device=Radio Link", "--station=BBS 1"},
                 "N0CALL-7 2 44.131.91.2\nBBS 1 44.131.91.10\n",
                 "Set-NetAdapter -Name 'Radio Link' -MacAddress 84-84-74-00-00-00 "
                 "-Confirm:$false  # this station: BBS port 1\n"
                 "Remove-NetNeighbor -InterfaceAlias 'Radio Link' -IPAddress 44.131.91.2 "
                 "-Confirm:$false -ErrorAction SilentlyContinue; New-NetNeighbor "
                 "-InterfaceAlias 'Radio Link' -IPAddress 44.131.91.2 -LinkLayerAddress "
                 "9c-60-37-2e-5a-58  # N0CALL-7 port 2\n"},
        ListCase{"powershell_delete",
                 {"--format=powershell", "--device=Radio Link", "--delete"},
                 "N0CALL-7 2 44.131.91.2\n",
                 "Remove-NetNeighbor -InterfaceAlias 'Radio Link' -IPAddress 44.131.91.2 "
                 "-Confirm:$false -ErrorAction SilentlyContinue  # N0CALL-7 port 2\n"},
        ListCase{"ethers",
                 {"--format=ethers"},
                 kSampleList,
                 "# N0CALL-7 port 2\n9c:60:37:2e:5a:58 44.131.91.2\n"
                 "# G4XYZ-12 port 2\n8e:68:89:8c:92:02 44.131.16.2\n"
                 "# QST (broadcast)\nff:ff:ff:ff:ff:ff 44.131.255.255\n"},
        // Names for Wireshark: one word a station, the port in it where a callsign is on two.
        ListCase{"names",
                 {"--format=names"},
                 "N0CALL-7 2 44.131.91.2\nBBS 1 44.131.91.10\nQST 2 44.131.255.255\n"
                 "BBS 3 44.131.93.10\nQST 1 44.131.91.255\nN0CALL-7 2 44.131.91.3\n",
                 "9c:60:37:2e:5a:58 N0CALL-7\n84:84:74:00:00:00 BBS_port1\n"
                 "ff:ff:ff:ff:ff:ff QST\n84:84:74:01:00:00 BBS_port3\n"
                 "ff:ff:ff:ff:ff:ff QST\n9c:60:37:2e:5a:58 N0CALL-7\n"},
        ListCase{"networkd",
                 {"--format=networkd"},
                 kSampleList,
                 "# N0CALL-7 port 2\n"
                 "[Neighbor]\nAddress=44.131.91.2\nLinkLayerAddress=9c:60:37:2e:5a:58\n"
                 "# G4XYZ-12 port 2\n"
                 "[Neighbor]\nAddress=44.131.16.2\nLinkLayerAddress=8e:68:89:8c:92:02\n"
                 "# QST (broadcast)\n"
                 "[Neighbor]\nAddress=44.131.255.255\nLinkLayerAddress=ff:ff:ff:ff:ff:ff\n"},
        ListCase{"networkd_station",
                 {"--format=networkd", "--station=N0CALL-7 2"},
                 kSampleList,
                 "# this station: N0CALL-7 port 2\n[Link]\nMACAddress=9c:60:37:2e:5a:58\n"
                 "# G4XYZ-12 port 2\n"
                 "[Neighbor]\nAddress=44.131.16.2\nLinkLayerAddress=8e:68:89:8c:92:02\n"
                 "# QST (broadcast)\n"
                 "[Neighbor]\nAddress=44.131.255.255\nLinkLayerAddress=ff:ff:ff:ff:ff:ff\n"},
        // The forms of routers and node programs: a station, a tactical name and the broadcast.
        ListCase{"ip_batch",
                 {"-f", "ip-batch", "-D", "radio0"},
                 kEveryKind,
                 "neigh replace 44.131.91.2 lladdr 9c:60:37:2e:5a:58 dev radio0 nud permanent # "
                 "N0CALL-7 port 2\n"
                 "neigh replace 44.131.91.10 lladdr 84:84:74:00:00:00 dev radio0 nud permanent # "
                 "BBS port 1\n"
                 "neigh replace 44.131.255.255 lladdr ff:ff:ff:ff:ff:ff dev radio0 nud permanent # "
                 "QST (broadcast)\n"},
        ListCase{"ip_batch_delete",
                 {"-f", "ip-batch", "-D", "radio0", "-d"},
                 kEveryKind,
                 "neigh flush to 44.131.91.2 dev radio0 nud permanent # N0CALL-7 port 2\n"
                 "neigh flush to 44.131.91.10 dev radio0 nud permanent # BBS port 1\n"
                 "neigh flush to 44.131.255.255 dev radio0 nud permanent # QST (broadcast)\n"},
        ListCase{"routeros",
                 {"-f", "routeros", "-D", "ether1"},
                 kEveryKind,
                 "/ip arp remove [find where address=44.131.91.2 and interface=\"ether1\"]\n"
                 "/ip arp add address=44.131.91.2 mac-address=9C:60:37:2E:5A:58 "
                 "interface=\"ether1\" comment=\"N0CALL-7 port 2\"\n"
                 "/ip arp remove [find where address=44.131.91.10 and interface=\"ether1\"]\n"
                 "/ip arp add address=44.131.91.10 mac-address=84:84:74:00:00:00 "
                 "interface=\"ether1\" comment=\"BBS port 1\"\n"
                 "/ip arp remove [find where address=44.131.255.255 and interface=\"ether1\"]\n"
                 "/ip arp add address=44.131.255.255 mac-address=FF:FF:FF:FF:FF:FF "
                 "interface=\"ether1\" comment=\"QST (broadcast)\"\n"},
        ListCase{"routeros_delete",
                 {"-f", "routeros", "-D", "ether1", "-d"},
                 kEveryKind,
                 "/ip arp remove [find where address=44.131.91.2 and interface=\"ether1\"]\n"
                 "/ip arp remove [find where address=44.131.91.10 and interface=\"ether1\"]\n"
                 "/ip arp remove [find where address=44.131.255.255 and interface=\"ether1\"]\n"},
        ListCase{"openwrt",
                 {"-f", "openwrt", "-D", "radio"},
                 kEveryKind,
                 "uci -q batch <<'EOF'\n"
                 "set network.station_44_131_91_2=neighbor\n"
                 "set network.station_44_131_91_2.interface='radio'\n"
                 "set network.station_44_131_91_2.ipaddr='44.131.91.2'\n"
                 "set network.station_44_131_91_2.mac='9c:60:37:2e:5a:58'\n"
                 "set network.station_44_131_91_10=neighbor\n"
                 "set network.station_44_131_91_10.interface='radio'\n"
                 "set network.station_44_131_91_10.ipaddr='44.131.91.10'\n"
                 "set network.station_44_131_91_10.mac='84:84:74:00:00:00'\n"
                 "set network.station_44_131_255_255=neighbor\n"
                 "set network.station_44_131_255_255.interface='radio'\n"
                 "set network.station_44_131_255_255.ipaddr='44.131.255.255'\n"
                 "set network.station_44_131_255_255.mac='ff:ff:ff:ff:ff:ff'\n"
                 "commit network\n"
                 "EOF\n"
                 "/etc/init.d/network reload\n"},
        ListCase{"openwrt_delete",
                 {"-f", "openwrt", "-D", "radio", "-d"},
                 kEveryKind,
                 "uci -q delete network.station_44_131_91_2\n"
                 "uci -q delete network.station_44_131_91_10\n"
                 "uci -q delete network.station_44_131_255_255\n"
                 "uci commit network\n"
                 "/etc/init.d/network reload\n"},
        ListCase{
            "vyos",
            {"-f", "vyos", "-D", "eth0"},
            kEveryKind,
            "set protocols static arp interface eth0 address 44.131.91.2 mac 9c:60:37:2e:5a:58\n"
            "set protocols static arp interface eth0 address 44.131.91.2 description 'N0CALL-7 "
            "port 2'\n"
            "set protocols static arp interface eth0 address 44.131.91.10 mac 84:84:74:00:00:00\n"
            "set protocols static arp interface eth0 address 44.131.91.10 description 'BBS port "
            "1'\n"
            "set protocols static arp interface eth0 address 44.131.255.255 mac ff:ff:ff:ff:ff:ff\n"
            "set protocols static arp interface eth0 address 44.131.255.255 description 'QST "
            "(broadcast)'\n"
            "commit\n"},
        ListCase{"vyos_station",
                 {"-f", "vyos", "-D", "eth0.100", "--station=BBS 1"},
                 kEveryKind,
                 "set interfaces ethernet eth0.100 mac 84:84:74:00:00:00\n"
                 "set protocols static arp interface eth0.100 address 44.131.91.2 mac "
                 "9c:60:37:2e:5a:58\n"
                 "set protocols static arp interface eth0.100 address 44.131.91.2 description "
                 "'N0CALL-7 port 2'\n"
                 "set protocols static arp interface eth0.100 address 44.131.255.255 mac "
                 "ff:ff:ff:ff:ff:ff\n"
                 "set protocols static arp interface eth0.100 address 44.131.255.255 description "
                 "'QST (broadcast)'\n"
                 "commit\n"},
        ListCase{"vyos_delete",
                 {"-f", "vyos", "-D", "eth0", "-d"},
                 kEveryKind,
                 "delete protocols static arp interface eth0 address 44.131.91.2\n"
                 "delete protocols static arp interface eth0 address 44.131.91.10\n"
                 "delete protocols static arp interface eth0 address 44.131.255.255\n"
                 "commit\n"},
        ListCase{"cisco",
                 {"-f", "cisco", "-D", "Ethernet0/0"},
                 kEveryKind,
                 "! N0CALL-7 port 2\n"
                 "arp 44.131.91.2 9c60.372e.5a58 arpa Ethernet0/0\n"
                 "! BBS port 1\n"
                 "arp 44.131.91.10 8484.7400.0000 arpa Ethernet0/0\n"
                 "! QST (broadcast)\n"
                 "arp 44.131.255.255 ffff.ffff.ffff arpa Ethernet0/0\n"},
        ListCase{"cisco_delete",
                 {"-f", "cisco", "-D", "Ethernet0/0", "-d"},
                 kEveryKind,
                 "! N0CALL-7 port 2\n"
                 "no arp 44.131.91.2 9c60.372e.5a58 arpa Ethernet0/0\n"
                 "! BBS port 1\n"
                 "no arp 44.131.91.10 8484.7400.0000 arpa Ethernet0/0\n"
                 "! QST (broadcast)\n"
                 "no arp 44.131.255.255 ffff.ffff.ffff arpa Ethernet0/0\n"},
        ListCase{"cisco_without_device",
                 {"-f", "cisco"},
                 kEveryKind,
                 "! N0CALL-7 port 2\n"
                 "arp 44.131.91.2 9c60.372e.5a58 arpa\n"
                 "! BBS port 1\n"
                 "arp 44.131.91.10 8484.7400.0000 arpa\n"
                 "! QST (broadcast)\n"
                 "arp 44.131.255.255 ffff.ffff.ffff arpa\n"},
        ListCase{"cisco_without_device_delete",
                 {"-f", "cisco", "-d"},
                 kEveryKind,
                 "! N0CALL-7 port 2\n"
                 "no arp 44.131.91.2 9c60.372e.5a58 arpa\n"
                 "! BBS port 1\n"
                 "no arp 44.131.91.10 8484.7400.0000 arpa\n"
                 "! QST (broadcast)\n"
                 "no arp 44.131.255.255 ffff.ffff.ffff arpa\n"},
        ListCase{"jnos",
                 {"-f", "jnos", "-D", "ax0"},
                 kEveryKind,
                 "# N0CALL-7 port 2\n"
                 "arp add 44.131.91.2 ax25 N0CALL-7 ax0\n"
                 "# BBS port 1\n"
                 "arp add 44.131.91.10 ax25 BBS ax0\n"
                 "# QST (broadcast)\n"
                 "arp add 44.131.255.255 ax25 QST ax0\n"},
        ListCase{"jnos_delete",
                 {"-f", "jnos", "-D", "ax0", "-d"},
                 kEveryKind,
                 "# N0CALL-7 port 2\n"
                 "arp drop 44.131.91.2 ax25 ax0\n"
                 "# BBS port 1\n"
                 "arp drop 44.131.91.10 ax25 ax0\n"
                 "# QST (broadcast)\n"
                 "arp drop 44.131.255.255 ax25 ax0\n"},
        // SSID 1 is a station of its own, beside SSID 0's: its callsign keeps the "-1".
        ListCase{"jnos_ssid_1",
                 {"-f", "jnos", "-D", "ax0"},
                 "N0CALL-1 2 44.131.91.2\n",
                 "# N0CALL-1 port 2\narp add 44.131.91.2 ax25 N0CALL-1 ax0\n"},
        ListCase{"bpq_ssid_1",
                 {"-f", "bpq"},
                 "N0CALL-1 2 44.131.91.2\n",
                 "ARP 44.131.91.2 N0CALL-1 2 D ; N0CALL-1 port 2\n"},
        ListCase{"bpq",
                 {"-f", "bpq"},
                 kEveryKind,
                 "ARP 44.131.91.2 N0CALL-7 2 D ; N0CALL-7 port 2\n"
                 "ARP 44.131.91.10 BBS 1 D ; BBS port 1\n"
                 "ARP 44.131.255.255 QST 2 D ; QST (broadcast)\n"},
        ListCase{
            "freebsd",
            {"-f", "freebsd"},
            kEveryKind,
            "static_arp_station_44_131_91_2=\"44.131.91.2 9c:60:37:2e:5a:58\"  # N0CALL-7 port 2\n"
            "case \" ${static_arp_pairs} \" in *\" station_44_131_91_2 \"*) ;; *) "
            "static_arp_pairs=\"${static_arp_pairs} station_44_131_91_2\" ;; esac\n"
            "static_arp_station_44_131_91_10=\"44.131.91.10 84:84:74:00:00:00\"  # BBS port 1\n"
            "case \" ${static_arp_pairs} \" in *\" station_44_131_91_10 \"*) ;; *) "
            "static_arp_pairs=\"${static_arp_pairs} station_44_131_91_10\" ;; esac\n"
            "static_arp_station_44_131_255_255=\"44.131.255.255 ff:ff:ff:ff:ff:ff\"  # QST "
            "(broadcast)\n"
            "case \" ${static_arp_pairs} \" in *\" station_44_131_255_255 \"*) ;; *) "
            "static_arp_pairs=\"${static_arp_pairs} station_44_131_255_255\" ;; esac\n"},
        ListCase{"freebsd_station",
                 {"-f", "freebsd", "-D", "em0", "--station=BBS 1"},
                 "BBS 1 44.131.91.10\n",
                 "# this station: BBS port 1\n"
                 "case \" ${ifconfig_em0} \" in *\" ether 84:84:74:00:00:00 \"*) ;; *) "
                 "ifconfig_em0=\"${ifconfig_em0} ether 84:84:74:00:00:00\" ;; esac\n"},
        ListCase{"openwrt_empty_list",
                 {"-f", "openwrt", "-D", "radio"},
                 "",
                 "uci -q batch <<'EOF'\n"
                 "commit network\n"
                 "EOF\n"
                 "/etc/init.d/network reload\n"},
        ListCase{"freebsd_empty_list", {"-f", "freebsd"}, "", ""},
        // The edges of the ranges no station has are stations' addresses.
        ListCase{"addresses_beside_the_ranges_no_station_has",
                 {"--format=ethers"},
                 "AB 1 1.0.0.0\nAB 1 126.255.255.255\nAB 1 128.0.0.0\nAB 1 223.255.255.255\n",
                 "# AB port 1\n82:84:00:00:00:00 1.0.0.0\n# AB port 1\n82:84:00:00:00:00 "
                 "126.255.255.255\n# AB port 1\n82:84:00:00:00:00 128.0.0.0\n# AB port 1\n"
                 "82:84:00:00:00:00 223.255.255.255\n"},
        ListCase{"arp_named_as_the_default",
                 {"--format=arp", "--hyphens"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -s 10.0.0.1 82-84-34-38-3c-40\n"},
        ListCase{"options_end_at_double_dash",
                 {"--", "-"},
                 "ABCDEF 1 10.0.0.1\n",
                 "ARP -s 10.0.0.1 82:84:34:38:3c:40\n"}),
    [](const testing::TestParamInfo<ListCase>& param_info) { return param_info.param.name; });

// One list that must be refused. There are no options, as the faults lie in the lines and not in
// the form. `errors` is the whole of standard error, so a fault too many, one too few or another
// order fails the case.
struct WrongCase {
  const char* name;
  std::string input;
  std::string errors;
};

// In WrongCase's namespace for the same reason as ListCase's: a failure is shown by the case's
// name.
void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

// Empty too: the suite exists to run one body over the cases below.
class BatchWrongLine : public testing::TestWithParam<WrongCase> {};

// Shows that a list is taken whole or not at all. A fault on a later line must hold back the
// command of the good line before it, so the tool may not write while it is still reading.
TEST_P(BatchWrongLine, IsReportedAndNothingIsWritten) {
  const WrongCase& c = GetParam();
  const ChildResult result = run_batch({}, "ABCDEF 1 10.0.0.1\n" + c.input);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, console_text(c.errors));
  // Status 1 stands for a list at fault. A wrong command line gives 2 instead, as the refusal
  // tests below expect.
  EXPECT_EQ(result.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BatchWrongLine,
    testing::Values(
        WrongCase{"callsign_too_long", "N0CALLX 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: 'N0CALLX'\n"},
        WrongCase{"callsign_not_letters", "G/ABC 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: 'G/ABC'\n"},
        WrongCase{"callsign_empty", "-7 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: '-7'\n"},
        WrongCase{"ssid_16", "AB-16 2 44.0.0.1\n",
                  "-:2: SSID is not a number from 0 to 15: 'AB-16'\n"},
        WrongCase{"ssid_missing", "AB- 2 44.0.0.1\n",
                  "-:2: SSID is not a number from 0 to 15: 'AB-'\n"},
        WrongCase{"ssid_three_digits", "AB-007 2 44.0.0.1\n",
                  "-:2: SSID is not a number from 0 to 15: 'AB-007'\n"},
        WrongCase{"port_0", "AB 0 44.0.0.1\n", "-:2: port is not a number from 1 to 16: '0'\n"},
        WrongCase{"port_17", "AB 17 44.0.0.1\n", "-:2: port is not a number from 1 to 16: '17'\n"},
        WrongCase{"port_signed", "AB +2 44.0.0.1\n",
                  "-:2: port is not a number from 1 to 16: '+2'\n"},
        WrongCase{"ip_octet_too_big", "AB 2 44.0.0.256\n",
                  "-:2: IP address part 256 is above 255: '44.0.0.256'\n"},
        WrongCase{"ip_leading_zero", "AB 2 44.0.0.01\n",
                  "-:2: IP address part 01 has a leading zero: '44.0.0.01'\n"},
        WrongCase{"ip_three_numbers", "AB 2 44.0.1\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44.0.1'\n"},
        WrongCase{"ip_empty_number", "AB 2 44..0.1\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44..0.1'\n"},
        WrongCase{"ip_missing", "AB 2   # the address comes later\n",
                  "-:2: IP address is missing: 'AB 2'\n"},
        WrongCase{"port_and_ip_missing", "\tAB\n", "-:2: port and IP address are missing: 'AB'\n"},
        WrongCase{"port_missing", "N0CALL-7 44.131.91.2\n",
                  "-:2: port is missing: 'N0CALL-7 44.131.91.2'\n"},
        WrongCase{"text_after_the_address", "AB 2 44.0.0.1 static now\n",
                  "-:2: unexpected text after the IP address: 'static now'\n"},
        WrongCase{"one_character_after_the_address", "N0CALL 2 44.0.0.1 x\n",
                  "-:2: unexpected text after the IP address: 'x'\n"},
        // A blank where the dash should be makes four fields; the count says so.
        WrongCase{"blank_for_a_dash", "M0XYZ 2  2  44.131.91.4\n",
                  "-:2: line has 4 fields where 3 are expected: 'M0XYZ 2  2  44.131.91.4'\n"},
        WrongCase{"leading_zero_inside", "AB 2 44.131.091.15\n",
                  "-:2: IP address part 091 has a leading zero: '44.131.091.15'\n"},
        WrongCase{"above_255_inside", "AB 2 44.131.256.1\n",
                  "-:2: IP address part 256 is above 255: '44.131.256.1'\n"},
        WrongCase{"thousand_digit_part", "AB 2 44.1." + std::string(1000, '9') + ".1\n",
                  "-:2: IP address part 9999999999999999... is above 255: '44.1." +
                      std::string(75, '9') + "'...\n"},
        // A number is read whole, never wrapped; the first part at fault is named, whole
        // up to 16 digits.
        WrongCase{"above_255_by_two_to_the_32", "AB 2 44.0.0.4294967297\n",
                  "-:2: IP address part 4294967297 is above 255: '44.0.0.4294967297'\n"},
        WrongCase{"first_fault_named", "AB 2 44.300.0.01\n",
                  "-:2: IP address part 300 is above 255: '44.300.0.01'\n"},
        WrongCase{"sixteen_digit_part", "AB 2 44.1234567890123456.0.1\n",
                  "-:2: IP address part 1234567890123456 is above 255: "
                  "'44.1234567890123456.0.1'\n"},
        WrongCase{"commas", "AB 2 44,0,0,1\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44,0,0,1'\n"},
        // Addresses that no station has, whatever the net.
        WrongCase{"not_a_station_address",
                  "AB 2 0.0.0.0\nAB 2 0.255.1.1\nAB 2 127.0.0.1\nAB 2 127.255.255.254\n"
                  "AB 2 224.0.0.1\nAB 2 239.255.255.255\nAB 2 240.0.0.1\nAB 2 255.255.255.254\n"
                  "AB 2 255.255.255.255\n",
                  "-:2: 0.0.0.0 is a 'this network' address, not a station's\n"
                  "-:3: 0.255.1.1 is a 'this network' address, not a station's\n"
                  "-:4: 127.0.0.1 is a loopback address, not a station's\n"
                  "-:5: 127.255.255.254 is a loopback address, not a station's\n"
                  "-:6: 224.0.0.1 is a multicast address, not a station's\n"
                  "-:7: 239.255.255.255 is a multicast address, not a station's\n"
                  "-:8: 240.0.0.1 is a reserved address, not a station's\n"
                  "-:9: 255.255.255.254 is a reserved address, not a station's\n"
                  "-:10: 255.255.255.255 is the limited broadcast address, not a station's\n"},
        WrongCase{"slash_after_the_address", "N0CALL 2 44.0.0.1/\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44.0.0.1/'\n"},
        WrongCase{"five_numbers", "N0CALL 2 44.0.0.1.5\n",
                  "-:2: IP address is not an IPv4 address in dotted decimal: '44.0.0.1.5'\n"},
        WrongCase{"sign_after_the_port", "N0CALL 1+ 44.0.0.1\n",
                  "-:2: port is not a number from 1 to 16: '1+'\n"},
        WrongCase{"del_in_the_callsign", "N0CALL\x7f 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: 'N0CALL\\x7F'\n"},
        // A CR that is not at the line end is part of the line.
        WrongCase{"cr_inside_the_line", "AB\r 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: 'AB\\x0D'\n"},
        // The text at fault is cut, so a damaged file cannot flood the terminal.
        WrongCase{"long_text_cut", std::string(1000, '\x1b') + " 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: '" +
                      [] {
                        // Builds the expected quotation of the 1000 ESC bytes given as a callsign.
                        std::string escaped;
                        // The cut counts the line's own bytes, not the characters they are shown
                        // as: 80 ESC bytes are quoted, and each takes four characters, so the
                        // message holds 320 of them.
                        for (int i = 0; i < 80; ++i) {
                          escaped += "\\x1B";
                        }
                        return escaped;
                      }() +
                      "'...\n"},
        WrongCase{"line_too_long", "AB 2 44.0.0.2 #" + std::string(5000, 'x') + "\nAB 2 44.0.0.3\n",
                  "-:2: line is longer than 4096 bytes: 'AB 2 44.0.0.2 #" + std::string(65, 'x') +
                      "'...\n"},
        WrongCase{"utf8_beyond_ascii_shown_readably", "G4XYZ\xC3\xA9 2 44.0.0.1\n",
                  "-:2: callsign is not 1 to 6 letters and digits: 'G4XYZ\\u00E9'\n"},
        WrongCase{"address_given_twice", "\nAB 2 10.0.0.1\n",
                  "-:3: IP address given already at -:1: '10.0.0.1'\n"},
        // Control characters and bytes beyond ASCII are shown, not sent to the terminal.
        WrongCase{"control_characters_escaped",
                  "AB\x1B[2J 2 44.0.0.1\n\xE9 1 1.1.1.1\n\0 1 1.1.1.1"s,
                  "-:2: callsign is not 1 to 6 letters and digits: 'AB\\x1B[2J'\n"
                  "-:3: callsign is not 1 to 6 letters and digits: '\\xE9'\n"
                  "-:4: callsign is not 1 to 6 letters and digits: '\\x00'\n"},
        // Every wrong line is reported, each with its number.
        WrongCase{"every_wrong_line",
                  "AB 2 44.0.0.1\nAB 99 44.0.0.2\nX1Y 3 44.0.0.3\nAB-99 2 44.0.0.4\n",
                  "-:3: port is not a number from 1 to 16: '99'\n"
                  "-:5: SSID is not a number from 0 to 15: 'AB-99'\n"}),
    [](const testing::TestParamInfo<WrongCase>& param_info) { return param_info.param.name; });

// The operands make up one list, in the order of the command line. The files are given as second,
// standard input, first, so the order expected can come neither from their names nor from when
// they were written.
TEST(BatchFiles, AreReadInOrderAsOneList) {
  TempFiles files;
  const std::string first = files.write("first.txt", "ABCDEF 1 10.0.0.1\n");
  // A byte order mark at the start of a file belongs to no callsign: X1Y-7 must be read as if the
  // mark were not there.
  const std::string second = files.write("second.txt", "\xEF\xBB\xBFX1Y-7 3 10.0.0.2\n");
  // `-` among the files stands for standard input at just that place, so its station has to come
  // out between those of the two files.
  const ChildResult result = run_batch({second, "-", first}, "AB-1 1 10.0.0.3\n");
  EXPECT_EQ(result.out, console_text("ARP -s 10.0.0.2 b0:62:8e:03:02:00\n"
                                     "ARP -s 10.0.0.3 82:84:02:00:00:00\n"
                                     "ARP -s 10.0.0.1 82:84:34:38:3c:40\n"));
  EXPECT_EQ(result.exit_status, 0);
}

// One fault does not stop the reading. The file that cannot be opened stands between two that can,
// and the address given twice across those two must still be found and reported after it.
TEST(BatchFiles, FaultsNameTheirFileAndNothingIsWritten) {
  TempFiles files;
  const std::string first = files.write("first.txt", "ABCDEF 1 10.0.0.1\nAB 2 10.0.0.2\n");
  const std::string second = files.write("second.txt", "# again\nX1Y 1 10.0.0.2\n");
  // Never written, so opening it fails. The folder belongs to this test, which makes the absence
  // certain.
  const std::string missing = files.folder() + "/missing.txt";
  const ChildResult result = run_batch({first, missing, second});
  EXPECT_EQ(result.out, "");
  // The errors come in the order of the operands: first the missing file, under the program's name
  // because it has no line to point at, then the repeated address, under its file and line.
  EXPECT_EQ(result.err,
            console_text("callsign-arp-batch: " + missing + ": No such file or directory\n" +
                         second + ":2: IP address given already at " + first + ":2: '10.0.0.2'\n"));
  EXPECT_EQ(result.exit_status, 1);
}

// A form written for a station that no line of the lists has would serve no station of the net:
// refused, naming the lists, and nothing written.
TEST(BatchFiles, AStationNoLineHasIsRefusedNamingTheLists) {
  // Three runs follow: one list, two lists, and standard input. The station asked for, G4XYZ port
  // 3, is in none of them, so the tool must refuse although each list is correct in itself.
  TempFiles files;
  const std::string first = files.write("first.txt", "N0CALL-7 2 44.131.91.2\n");
  const std::string second = files.write("second.txt", "BBS 1 44.131.91.10\n");
  // `named` is how the message names what was searched: each list in the order given, joined by a
  // comma and a blank.
  const struct {
    std::vector<std::string> lists;
    std::string named;
  } cases[] = {{{first}, first}, {{first, second}, first + ", " + second}};
  for (const auto& c : cases) {
    // These options are complete for the ip form, device included, so that the missing station is
    // the one thing left to refuse.
    std::vector<std::string> arguments = {"-f", "ip", "-D", "radio0", "--station=G4XYZ 3"};
    // The lists go after the options as FILE operands, so standard input is not read as a list in
    // these runs.
    arguments.insert(arguments.end(), c.lists.begin(), c.lists.end());
    const ChildResult result = run_batch(arguments);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("callsign-arp-batch: " + c.named +
                                       ": no line is the station of --station, G4XYZ port 3\n"));
    // The command line itself is well formed and the fault shows only once the lists are read,
    // hence status 1 and not 2.
    EXPECT_EQ(result.exit_status, 1);
  }
  // The same refusal for a list that is piped in, which has no file name and is called `-`.
  const ChildResult piped =
      run_batch({"-f", "ip", "-D", "radio0", "--station=G4XYZ 3"}, "N0CALL-7 2 44.131.91.2\n");
  EXPECT_EQ(piped.err, console_text("callsign-arp-batch: -: no line is the station of --station, "
                                    "G4XYZ port 3\n"));
}

// Checks the wording of the answers to options that are unknown, ambiguous, lack an argument or
// have one too many. An abbreviated long option is reported by its full name, as --interf is for
// --interface. Where the abbreviation fits several options, as --d does, it is reported as typed
// with the candidates after it.
TEST(BatchCommandLine, AnswersAndRefusesAsGnuToolsDo) {
  ChildResult result = run_batch({"--help"});
  // Only the first line of the help is fixed here, so the rest of its text may change without
  // touching this test.
  EXPECT_TRUE(
      result.out.starts_with(console_text("Usage: callsign-arp-batch [OPTION]... [FILE]...\n")));
  EXPECT_EQ(result.exit_status, 0);

  // The line that ends each refusal of the command line. It is appended in the loop, so the cases
  // below leave it out.
  const std::string hint = "Try 'callsign-arp-batch --help' for more information.\n";
  // The arguments of a run and the first line of its error, program name included. Bytes that a
  // terminal would act on are expected in the shell's $'...' notation: ESC, 0x1B, appears as \033
  // in octal.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } refusals[] = {
      {{"-x"}, "callsign-arp-batch: invalid option -- 'x'\n"},
      {{"--frobnicate"}, "callsign-arp-batch: unrecognized option '--frobnicate'\n"},
      {{"--frob=x y"}, "callsign-arp-batch: unrecognized option '--frob=x y'\n"},
      {{"--interface"}, "callsign-arp-batch: option '--interface' requires an argument\n"},
      {{"--interf"}, "callsign-arp-batch: option '--interface' requires an argument\n"},
      {{"-i"}, "callsign-arp-batch: option requires an argument -- 'i'\n"},
      {{"--d"},
       "callsign-arp-batch: option '--d' is ambiguous; possibilities: '--dry-run' '--device' "
       "'--delete'\n"},
      {{"--apply=yes"}, "callsign-arp-batch: option '--apply' doesn't allow an argument\n"},
      {{"--hyph=1"}, "callsign-arp-batch: option '--hyphens' doesn't allow an argument\n"},
      // No byte of an option word reaches the terminal as a control sequence.
      {{"--bogus\x1b[2J"}, "callsign-arp-batch: unrecognized option '--bogus'$'\\033''[2J'\n"},
      {{"-\x1b"}, "callsign-arp-batch: invalid option -- $'\\033'\n"},
      {{"--help=\x1b[31mX"}, "callsign-arp-batch: option '--help' doesn't allow an argument\n"},
      {{"--format=\x1b[31m"},
       "callsign-arp-batch: --format: unknown form $'\\033''[31m'; the forms are " + kFormList +
           "\n"},
      {{"--interface=44.1"},
       "callsign-arp-batch: --interface: not an IPv4 address in dotted decimal: '44.1'\n"},
  };
  for (const auto& refusal : refusals) {
    // A good list is offered on standard input each time, so the empty output shows that the
    // command line was refused and not that there was nothing to write.
    result = run_batch(refusal.arguments, kSampleList);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(refusal.error + hint)) << refusal.arguments[0];
    // Status 2 is kept for a wrong command line, so that a script can tell it from a wrong list.
    EXPECT_EQ(result.exit_status, 2);
  }
}

// Output that cannot be written must show in the exit status and in a message. Linux's /dev/full
// takes an open but fails each write with "No space left on device", which gives a full disk
// without filling one.
TEST(BatchOutput, LostOutputIsAFailureWithItsReason) {
  ChildOptions full;
  full.output = {StreamSetup::Kind::kPath, "/dev/full"};
  // Grows to 2000 stations, whose commands come to some 70 KB.
  std::string list;
  for (int i = 0; i < 2000; ++i) {  // more than stdio's buffer
    list += "ABCDEF 1 10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\n";
  }
  // The short list's output can stay in the buffer until the end, so its loss shows only in the
  // last flush. The long one overflows the buffer and fails while commands are still being
  // written. Both ways must lead to the same single message.
  for (const std::string& input : {kSampleList, list}) {
    const ChildResult result = run_batch({}, input, full);
    EXPECT_EQ(result.err,
              console_text("callsign-arp-batch: write error: No space left on device\n"));
    // Each list was correct and every command was made, so this status comes from the lost output
    // alone.
    EXPECT_EQ(result.exit_status, 1);
  }
}

// The dialogue, given the same three answers, prints the same command inside its last line;
// and each address decodes back to its station and port.
TEST(BatchAndDialogue, AgreeOnEveryStation) {
  // `callsign` is given as a user types it; `station` and `ssid` are what the address must decode
  // to, in upper case and with the SSID apart. The set reaches both ends of the SSID range, 0 and
  // 15, and both ends of the ports, 1 and 16. X1Y-0 and K1A show that an SSID of 0 may be written
  // or left out.
  const struct {
    const char* callsign;
    int port;
    const char* station;  // as the lookup reads it back
    unsigned ssid;
  } stations[] = {{"N0CALL-7", 2, "N0CALL", 7}, {"g4xyz-12", 16, "G4XYZ", 12},
                  {"K1A", 1, "K1A", 0},         {"2E0ABC-15", 9, "2E0ABC", 15},
                  {"X1Y-0", 5, "X1Y", 0},       {"QST-3", 4, "QST", 0}};
  std::string list;
  // Numbers the stations from 1 in both loops, so the nth station has the address 44.0.0.n in the
  // list and in the dialogue alike. Both loops must therefore go through the stations in the same
  // order.
  int n = 0;
  for (const auto& s : stations) {
    list += std::string(s.callsign) + " " + std::to_string(s.port) + " 44.0.0." +
            std::to_string(++n) + "\n";
  }
  const ChildResult batch = run_batch({}, list);
  // Without a full batch output the lines below could not be matched to stations, so nothing more
  // is tried.
  ASSERT_EQ(batch.exit_status, 0);
  // The line end as the child writes it, used to cut its output into commands. With a bare \n on a
  // build that writes CRLF, a CR would stay at the end of each command and fail all the
  // comparisons.
  const std::string crlf = program.crlf_line_ends ? "\r\n" : "\n";
  // Where the next command begins in the batch output. It moves past one line for each station.
  std::size_t at = 0;
  n = 0;
  for (const auto& s : stations) {
    const std::string ip = "44.0.0." + std::to_string(++n);
    // Finding no line end means that the batch wrote fewer commands than there are stations; the
    // test then stops before it would cut at a position that does not exist.
    const std::size_t end = batch.out.find(crlf, at);
    ASSERT_NE(end, std::string::npos);
    const std::string command = batch.out.substr(at, end - at);
    at = end + crlf.size();

    // The answers come in the order callsign, port, IP address, one a line, with an empty line
    // after them.
    const ChildResult dialogue =
        run_program(std::string(s.callsign) + "\n" + std::to_string(s.port) + "\n" + ip + "\n\n");
    // The batch's command is looked for inside the dialogue's closing text, with its parentheses
    // and line end, so a command that merely begins alike does not pass.
    EXPECT_NE(dialogue.out.find("Type Now (" + command + ")" + crlf), std::string::npos) << command;

    HardwareAddress address;
    Station station;
    // The hardware address is the last word of this form of command, so all after the last blank
    // is what has to be parsed.
    ASSERT_TRUE(parse_address_run(command.substr(command.rfind(' ') + 1), address)) << command;
    ASSERT_TRUE(decode_hardware_address(address, station)) << command;
    // The length is passed along, so the comparison does not depend on what may follow the
    // callsign in its array.
    EXPECT_EQ(std::string(station.callsign, station.callsign_length), s.station);
    // The name is wrapped in a std::string so that its text is compared; two char pointers would
    // be compared as addresses.
    EXPECT_EQ(station.is_broadcast, s.station == std::string("QST"));
    // QST becomes ff:ff:ff:ff:ff:ff whatever SSID and port are given, so the 3 and 4 of QST-3 on
    // port 4 cannot be read back and are not asked for.
    if (!station.is_broadcast) {
      EXPECT_EQ(station.ssid, s.ssid);
      // The decoded port counts from 0 and the typed one from 1: port 16 comes back as index 15.
      EXPECT_EQ(station.port_index + 1, s.port);
    }
  }
}

}  // namespace

namespace {

// Turns a test's text into UTF-16 with its byte order mark in front. Each byte becomes one unit,
// but for the two bytes of é, which become one. A caller that wants a part to append, or a file
// without a mark, drops the two mark bytes with substr(2).
std::string utf16(const std::string& text, bool big_endian) {
  // The mark is U+FEFF written in the order of the text after it, which is how a reader tells the
  // two orders apart.
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The text's UTF-8 beyond ASCII is only ever é (U+00E9) here.
    unsigned unit = static_cast<unsigned char>(text[i]);
    if (text.compare(i, 2, "\xC3\xA9") == 0) {
      unit = 0xE9;
      // Steps over the second byte of é, as the loop's own step passes just the first. Without it
      // 0xA9 would follow as a unit of its own.
      ++i;
    }
    // The unit is cut in two and the halves are put down in the order asked for: A, 0x0041,
    // becomes 41 00 in little endian and 00 41 in big endian.
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

// The expected output is a run of the tool itself on the same list in UTF-8, so this test says
// only that the encoding makes no difference. What the commands should be is checked by the sample
// case above.
TEST(BatchUtf16, ListsGiveWhatTheSameListInUtf8Gives) {
  const ChildResult utf8 = run_batch({}, kSampleList);
  // Two failed runs would agree as well, both with empty output, so the run compared with has to
  // have succeeded.
  ASSERT_EQ(utf8.exit_status, 0);
  for (const bool big_endian : {false, true}) {
    std::string list = utf16(kSampleList, big_endian);
    // Also when the byte order mark comes a byte at a time: every split is one read here.
    const ChildResult result = run_batch({}, list);
    EXPECT_EQ(result.out, utf8.out) << big_endian;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

// Gives lists in UTF-16 that are broken, or that lack their mark, and checks the line number and
// the readable form of each error. A character beyond ASCII is shown by its code point, so both
// byte orders give the same message for it.
TEST(BatchUtf16, FaultsAreReportedReadably) {
  // The length is given because the first byte is a NUL, which would otherwise end the string at
  // once. Little endian puts the low byte first, so 00 DC is the unit 0xDC00.
  const std::string bad_char = std::string("\x00\xDC", 2);  // a lone low surrogate, LE
  const struct {
    const char* name;
    std::string bytes;
    std::string errors;
  } cases[] = {
      {"beyond_ascii", utf16("AB 1 10.0.0.1\nG4XYZ\xC3\xA9 2 10.0.0.2\n", false),
       "-:2: callsign is not 1 to 6 letters and digits: 'G4XYZ\\u00E9'\n"},
      {"beyond_ascii_big_endian", utf16("G4XYZ\xC3\xA9 2 10.0.0.2\n", true),
       "-:1: callsign is not 1 to 6 letters and digits: 'G4XYZ\\u00E9'\n"},
      {"odd_byte_count", utf16("AB 1 10.0.0.1\nX1Y 1 10.0.0.2", false) + "x",
       "-:2: UTF-16 text ends in the middle of a character: 'x'\n"},
      {"odd_byte_after_the_last_line_end", utf16("AB 1 10.0.0.1\n", false) + "x",
       "-:2: UTF-16 text ends in the middle of a character: 'x'\n"},
      {"lone_surrogate_in_a_comment",
       utf16("AB 1 10.0.0.1 # ", false) + bad_char + utf16("\n", false).substr(2),
       "-:1: UTF-16 text holds a lone surrogate: 'AB 1 10.0.0.1 # \\uDC00'\n"},
      {"lone_high_surrogate_at_the_end", utf16("AB 1 10.0.0.1", false) + std::string("\x00\xD8", 2),
       "-:1: UTF-16 text holds a lone surrogate: 'AB 1 10.0.0.1\\uD800'\n"},
      // Without its mark: said once, for the first line, whichever byte order, whatever the
      // first line is (an empty one leaves the next starting with a NUL).
      {"no_mark_little_endian", utf16("AB 1 10.0.0.1\nX1Y 1 10.0.0.2\n", false).substr(2),
       "-:1: looks like UTF-16 without a byte order mark; save it as UTF-8 or with the mark\n"},
      {"no_mark_big_endian", utf16("# net\nAB 1 10.0.0.1\n", true).substr(2),
       "-:1: looks like UTF-16 without a byte order mark; save it as UTF-8 or with the mark\n"},
      {"no_mark_after_an_empty_line", utf16("\nAB 1 10.0.0.1\n", false).substr(2),
       "-:2: looks like UTF-16 without a byte order mark; save it as UTF-8 or with the mark\n"},
      // Nothing after it is said, a line too long included.
      {"no_mark_then_a_long_line",
       utf16("AB 1 10.0.0.1\n", false).substr(2) + std::string(5000, 'x') + "\n",
       "-:1: looks like UTF-16 without a byte order mark; save it as UTF-8 or with the mark\n"},
  };
  for (const auto& c : cases) {
    const ChildResult result = run_batch({}, c.bytes);
    // Some cases have a good first line. Its command must be held back as well, since the fault is
    // found only later in the list.
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, console_text(c.errors)) << c.name;
    EXPECT_EQ(result.exit_status, 1) << c.name;
  }
}

// Lines beyond ASCII, marks where no mark belongs, and counts of fields, each as the reader
// takes it: good, or the line said with what is wrong.
TEST(BatchList, TakesWhatIsTextAndRefusesWhatIsNot) {
  // The little-endian mark, put in front by hand because the cases below need units that utf16()
  // cannot make, such as lone surrogates.
  const std::string le = "\xFF\xFE";
  // Writes the given 16-bit values as they are, low byte first, without asking whether they form
  // valid text. They must fit in 16 bits: higher bits would get lost in the conversion to char.
  const auto units = [](std::initializer_list<unsigned> values) {
    std::string bytes;
    for (const unsigned unit : values) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  // A complete good line that ends inside its comment and carries no mark. What a case appends
  // falls in the comment, where it can do no harm as a field, so a refusal can only come from the
  // encoding.
  const std::string station = utf16("N0CALL 2 44.0.0.1 # ", false).substr(2);
  const std::string line_end = units({'\n'});
  // SSID 0 on port 2 sets a single low bit: C's 0x34 becomes 0x35, while A and the two L's stay
  // 2c, 58 and 58.
  const std::string taken = "ARP -s 44.0.0.1 9c:60:35:2c:58:58\n";
  // `errors` decides what is expected: where it is empty, `out` must be written and the status is
  // 0; where it is not, `out` is ignored, nothing may be written and the status is 1. The
  // surrogates lie at the edges of their ranges. DBFF and DC00 are the last high and first low one
  // and together form U+10FC00, DFFF is the last low one, and the Hangul unit D55C lies below them
  // all and is an ordinary character.
  const struct {
    const char* name;
    std::string bytes;
    std::string out;
    std::string errors;
  } cases[] = {
      {"utf16_hangul_in_a_comment", le + station + units({0xD55C}) + line_end, taken, ""},
      {"utf16_pair_in_a_comment", le + station + units({0xDBFF, 0xDC00}) + line_end, taken, ""},
      {"utf16_lone_low_surrogate", le + station + units({0xDFFF}) + line_end, "",
       "-:1: UTF-16 text holds a lone surrogate: 'N0CALL 2 44.0.0.1 # \\uDFFF'\n"},
      {"utf16_odd_length_ending_in_nul", le + station + line_end + std::string(1, '\0'), taken,
       "-:2: UTF-16 text ends in the middle of a character: '\\x00'\n"},
      // A surrogate's bytes in UTF-8 are no UTF-16 fault: a comment holds what it holds.
      {"utf8_surrogate_bytes_in_a_comment", "N0CALL 2 44.0.0.1 # \xED\xA0\x80\n", taken, ""},
      {"mark_at_the_start_of_line_2",
       "N0CALL 2 44.0.0.1\n\xEF\xBB\xBF"
       "AB 2 44.0.0.2\n",
       "", "-:2: callsign is not 1 to 6 letters and digits: '\\uFEFFAB'\n"},
      {"a_second_mark",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "AB 2 44.0.0.2\n",
       "", "-:1: callsign is not 1 to 6 letters and digits: '\\uFEFFAB'\n"},
      // An overlong form is no character: said as its bytes.
      {"utf8_overlong_in_a_callsign",
       "N0\xE0\x9F\xBF"
       "CALL 2 44.0.0.1\n",
       "", "-:1: callsign is not 1 to 6 letters and digits: 'N0\\xE0\\x9F\\xBFCALL'\n"},
      {"five_fields", "a b c d e\n", "",
       "-:1: line has 5 fields where 3 are expected: 'a b c d e'\n"},
      // After a line too long, the lines after it are still read and checked.
      {"wrong_line_after_a_long_one", std::string(5000, 'x') + "\nAB 99 44.0.0.1\n", "",
       "-:1: line is longer than 4096 bytes: '" + std::string(80, 'x') +
           "'...\n-:2: port is not a number from 1 to 16: '99'\n"},
  };
  for (const auto& c : cases) {
    const ChildResult result = run_batch({}, c.bytes);
    // Picks the expected output by whether an error is expected, so a case with errors needs no
    // empty `out` of its own.
    EXPECT_EQ(result.out, c.errors.empty() ? console_text(c.out) : "") << c.name;
    EXPECT_EQ(result.err, console_text(c.errors)) << c.name;
    EXPECT_EQ(result.exit_status, c.errors.empty() ? 0 : 1) << c.name;
  }
}

// Each form has its own rules for device names and for the options that go with it. These runs fix
// the message for each rule, and that the command line is refused before anything is written,
// though a good list is waiting on standard input.
TEST(BatchCommandLine, RefusesWhatAFormCannotTake) {
  // The part of the message that the four wildcard cases share; each adds the name it gave,
  // quoted.
  const std::string kWildcards =
      "--device: a PowerShell interface name has no wildcard (* ? [ ] `), which "
      "Remove-NetNeighbor would match other interfaces with";
  const std::string hint = "Try 'callsign-arp-batch --help' for more information.\n";
  // The errors stand without the program's name and the hint, which the loop adds. Lengths are
  // tried past the limit of 15 bytes: radio0radio0radio has 17 and eth0123456789abc has 16. The
  // control characters tried include the last one below the blank, 0x1F, and DEL, 0x7F. Where a
  // name breaks a rule it is quoted as a shell would take it, so 0x1F shows as \037.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } refusals[] = {
      {{"--format=csv"}, "--format: unknown form 'csv'; the forms are " + kFormList},
      // A form is named whole: "net" is no netsh.
      {{"--format=net", "-D", "eth0"}, "--format: unknown form 'net'; the forms are " + kFormList},
      {{"-f", "ip"}, "--format=ip needs --device=NAME, the interface that gets the entries"},
      {{"-f", "netsh"}, "--format=netsh needs --device=NAME, the interface that gets the entries"},
      {{"-f", "powershell"},
       "--format=powershell needs --device=NAME, the interface that gets the entries"},
      {{"-D", "radio0"}, "--device does not apply to --format=arp"},
      {{"-f", "ethers", "-D", "radio0"}, "--device does not apply to --format=ethers"},
      {{"-f", "ethers", "--delete"}, "--delete has no meaning for --format=ethers, a table file"},
      {{"-f", "ip", "-D", "radio0", "-H"},
       "--hyphens applies to --format=arp only; --format=ip has its own separator"},
      {{"-f", "ethers", "--hyphens"},
       "--hyphens applies to --format=arp only; --format=ethers has its own separator"},
      {{"-f", "netsh", "-D", "x", "-i", "44.0.0.1"},
       "--interface applies to --format=arp only; name the interface with --device"},
      {{"-f", "ip", "-D", "radio0radio0radio"},
       "--device: a Linux interface name is 1 to 15 bytes: 'radio0radio0radio'"},
      {{"-f", "ip", "-D", ""}, "--device: a Linux interface name is 1 to 15 bytes: ''"},
      {{"-f", "ip", "-D", ".."}, "--device: '.' and '..' are not Linux interface names: '..'"},
      {{"-f", "ip", "-D", "."}, "--device: '.' and '..' are not Linux interface names: '.'"},
      {{"-f", "ip", "-D", "ax 0"},
       "--device: a Linux interface name has no blank, '/' or ':': 'ax 0'"},
      {{"-f", "ip", "-D", "ax/0"},
       "--device: a Linux interface name has no blank, '/' or ':': 'ax/0'"},
      {{"-f", "ip", "-D", "ax:0"},
       "--device: a Linux interface name has no blank, '/' or ':': 'ax:0'"},
      {{"-f", "ip", "-D", "ax\x1b"},
       "--device: an interface name has no control characters: 'ax'$'\\033'"},
      {{"-f", "ip", "-D", "a\x1f"},
       "--device: an interface name has no control characters: 'a'$'\\037'"},
      {{"-f", "ip", "-D", "a\x7f"},
       "--device: an interface name has no control characters: 'a'$'\\177'"},
      {{"-f", "netsh", "-D", "a\"b"},
       "--device: a netsh interface name has no '\"', '%' or '!': 'a\"b'"},
      {{"-f", "netsh", "-D", "%PATH%"},
       "--device: a netsh interface name has no '\"', '%' or '!': '%PATH%'"},
      // cmd expands !NAME! where delayed expansion is on; \" is a quote to the C runtime.
      {{"-f", "netsh", "-D", "a!b"},
       "--device: a netsh interface name has no '\"', '%' or '!': 'a!b'"},
      {{"-f", "netsh", "-D", "a\\"},
       "--device: a netsh interface name does not end in '\\': 'a\\'"},
      // The cmdlets match an -InterfaceAlias pattern against every interface.
      {{"-f", "powershell", "-D", "a*"}, kWildcards + ": 'a*'"},
      {{"-f", "powershell", "-D", "a?"}, kWildcards + ": 'a?'"},
      {{"-f", "powershell", "-D", "[ab]"}, kWildcards + ": '[ab]'"},
      {{"-f", "powershell", "-D", "a`"}, kWildcards + ": 'a`'"},
      {{"-f", "netsh", "-D", ""}, "--device: an interface name is not empty: ''"},
      {{"-f", "powershell", "-D", "a\tb"},
       "--device: an interface name has no control characters: 'a'$'\\t''b'"},
      {{"-f", "powershell", "-D", ""}, "--device: an interface name is not empty: ''"},
      {{"--interface=44.1"}, "--interface: not an IPv4 address in dotted decimal: '44.1'"},
      {{"--interface=44.1.1.01"}, "--interface: part 01 has a leading zero: '44.1.1.01'"},
      {{"-f", "ip-batch", "-D", "a#b"},
       "--device: ip -batch ends a line at '#': a name for it has none: 'a#b'"},
      {{"-f", "ip-batch", "-D", "'a\"b"},
       "--device: ip -batch takes no name that begins with a quote and holds both kinds: "
       "''\\''a\"b'"},
      {{"-f", "ip-batch", "-D", "ax 0"},
       "--device: a Linux interface name has no blank, '/' or ':': 'ax 0'"},
      {{"-f", "routeros"},
       "--format=routeros needs --device=NAME, the interface that gets the entries"},
      {{"-f", "routeros", "-D", ""}, "--device: an interface name is not empty: ''"},
      {{"-f", "routeros", "-D", "a\tb"},
       "--device: an interface name has no control characters: 'a'$'\\t''b'"},
      {{"-f", "routeros", "-D", "x", "-H"},
       "--hyphens applies to --format=arp only; --format=routeros has its own separator"},
      {{"-f", "openwrt"},
       "--format=openwrt needs --device=NAME, the network that gets the entries"},
      {{"-f", "openwrt", "-D", "ra-dio"},
       "--device: an OpenWrt network name is letters, digits and '_': 'ra-dio'"},
      {{"-f", "openwrt", "-D", ""},
       "--device: an OpenWrt network name is letters, digits and '_': ''"},
      // VyOS's names, which its shell reads as one word each.
      {{"-f", "vyos", "-D", "eth 0"},
       "--device: a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
       "first: 'eth 0'"},
      {{"-f", "vyos", "-D", "a|b"},
       "--device: a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
       "first: 'a|b'"},
      {{"-f", "vyos", "-D", "a$b"},
       "--device: a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
       "first: 'a$b'"},
      {{"-f", "vyos", "-D", "a{b,c}"},
       "--device: a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
       "first: 'a{b,c}'"},
      {{"-f", "vyos", "-D", "a>b"},
       "--device: a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
       "first: 'a>b'"},
      {{"-f", "vyos", "-D", "0eth"},
       "--device: a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
       "first: '0eth'"},
      {{"-f", "vyos", "-D", "eth0123456789abc"},
       "--device: a VyOS interface name is 1 to 15 letters, digits, '.', '-' and '_', a letter "
       "first: 'eth0123456789abc'"},
      // --station: where a form cannot set the device's address, and what it needs where it can.
      {{"--station=N0CALL-7 2"},
       "--station does not apply to --format=arp: Windows sets an adapter's address in its own "
       "settings; --format=powershell writes it"},
      {{"-f", "netsh", "-D", "x", "--station=N0CALL-7 2"},
       "--station does not apply to --format=netsh: Windows sets an adapter's address in its "
       "own settings; --format=powershell writes it"},
      {{"-f", "ethers", "--station=N0CALL-7 2"},
       "--station does not apply to --format=ethers: arp -f cannot set a device's address; "
       "--format=ip writes it"},
      {{"-f", "ip", "-D", "x", "-d", "--station=N0CALL-7 2"},
       "--station gives the device its address, which --delete leaves alone"},
      {{"-f", "ip", "-D", "x", "--station=QST 2"},
       "--station: QST is the broadcast, never a device's own address: 'QST 2'"},
      {{"-f", "cisco", "--station=N0CALL-7 2"},
       "--format=cisco with --station needs --device=NAME, the interface that gets the address"},
      {{"-f", "freebsd", "--station=N0CALL-7 2"},
       "--format=freebsd with --station needs --device=NAME, the interface that gets the "
       "address"},
      {{"-f", "freebsd", "-D", "em0.1", "--station=N0CALL-7 2"},
       "--device: a FreeBSD interface name here is 1 to 15 letters and digits, a letter first: "
       "'em0.1'"},
      {{"-f", "jnos", "-D", "ax0;exit"},
       "--device: an interface name here is one word: no blank, quote or ';': 'ax0;exit'"},
      {{"-f", "jnos", "-D", "a\"b"},
       "--device: an interface name here is one word: no blank, quote or ';': 'a\"b'"},
      {{"-f", "jnos"}, "--format=jnos needs --device=NAME, the interface that gets the entries"},
      {{"-f", "cisco", "-D", "Gi0/0?"},
       "--device: an IOS interface name is one word: no blank, quote, '?' or '!': 'Gi0/0?'"},
      {{"-f", "cisco", "-D", "Gi0/0 !"},
       "--device: an IOS interface name is one word: no blank, quote, '?' or '!': 'Gi0/0 !'"},
      {{"-f", "cisco", "-D", "Gi0!"},
       "--device: an IOS interface name is one word: no blank, quote, '?' or '!': 'Gi0!'"},
      {{"-f", "bpq", "-D", "ax0"}, "--device does not apply to --format=bpq"},
      {{"-f", "bpq", "-d"},
       "--delete has no meaning for --format=bpq, lines of a block written again whole"},
      {{"-f", "freebsd", "-D", "ax0"}, "--device does not apply to --format=freebsd"},
      {{"-f", "freebsd", "-d"},
       "--delete has no meaning for --format=freebsd, rc.conf lines written again whole"},
      {{"--prune"}, "--prune goes with --apply"},
      {{"--watch"}, "--watch goes with --apply"},
      {{"-f", "networkd", "-D", "radio0"}, "--device does not apply to --format=networkd"},
      {{"-f", "networkd", "-d"}, "--delete has no meaning for --format=networkd, a table file"},
      {{"-n"}, "--dry-run goes with --apply"},
      {{"--format"}, "option '--format' requires an argument"},
      {{"-D"}, "option requires an argument -- 'D'"},
  };
  for (const auto& refusal : refusals) {
    const ChildResult result = run_batch(refusal.arguments, kSampleList);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("callsign-arp-batch: " + refusal.error + "\n" + hint))
        << refusal.arguments[0];
    EXPECT_EQ(result.exit_status, 2);
  }
  // Bytes that are no UTF-8, or a surrogate's (WTF-8), name no interface that PowerShell can be
  // told of. (A Windows build reads its arguments in its code page, where each is a character.)
  if (program.crlf_line_ends) {
    // Ends the test for the Windows build, whose arguments cannot carry these bytes as they are.
    // The refusals above have been checked for both builds by then.
    return;
  }
  const std::string not_text = "--device: an interface name is text in the system's encoding: ";
  // The name as raw bytes, and how the message must quote it, with each byte in octal: FF is \377,
  // and ED A0 80 is \355\240\200. The two surrogates are the first and the last code point of
  // their range, so a check that misses either end is caught.
  const struct {
    std::string name;
    std::string quoted;
  } not_names[] = {
      {"a\xFF"
       "b",
       "'a'$'\\377''b'"},
      {"a\xED\xA0\x80", "'a'$'\\355\\240\\200'"},  // U+D800
      {"a\xED\xBF\xBF", "'a'$'\\355\\277\\277'"},  // U+DFFF
  };
  for (const auto& n : not_names) {
    const ChildResult result = run_batch({"-f", "powershell", "-D", n.name}, kSampleList);
    EXPECT_EQ(result.out, "") << n.quoted;
    // The text is compared without console_text(), as only a build that writes plain \n gets this
    // far.
    EXPECT_EQ(result.err, "callsign-arp-batch: " + not_text + n.quoted + "\n" + hint);
    EXPECT_EQ(result.exit_status, 2) << n.quoted;
  }
}

// RouterOS reads \HH as the byte HH: a name's bytes beyond ASCII are written so, whatever the
// encoding (a Windows build has its arguments in its code page, where these are two).
TEST(BatchForms, RouterOsWritesEachByteBeyondAsciiAsItsEscape) {
  // The names are given as UTF-8 or as single bytes, and the test counts on the tool receiving
  // exactly those bytes.
  if (program.crlf_line_ends) {
    GTEST_SKIP() << "Wine gives the Windows build its arguments in code page 1252";
  }
  // ó is C3 B3 in UTF-8 and comes out as two escapes, one a byte. 80 and FF are the lowest and
  // highest byte above ASCII; neither is valid UTF-8 by itself, so the tool must escape bytes
  // without decoding them first.
  const struct {
    const char* name;
    const char* written;
  } names[] = {
      {"Conexi\xC3\xB3n", "Conexi\\C3\\B3n"},
      {"e\x80", "e\\80"},  // the first byte beyond ASCII
      {"e\xFF", "e\\FF"},
  };
  for (const auto& n : names) {
    // --delete keeps the output to a single line; adding an entry would write the device name a
    // second time.
    const ChildResult result = run_batch({"-f", "routeros", "-D", n.name, "-d"}, "AB 1 10.0.0.1\n");
    EXPECT_EQ(result.out,
              std::string("/ip arp remove [find where address=10.0.0.1 and interface=\"") +
                  n.written + "\"]\n")
        << n.written;
    EXPECT_EQ(result.exit_status, 0);
  }
}

// A folder can be named like a file but not read like one. The good list before it must not be
// written, as the lists count as one.
TEST(BatchFiles, AFolderIsReportedAndNothingIsWritten) {
  TempFiles files;
  const std::string list = files.write("list.txt", "ABCDEF 1 10.0.0.1\n");
  // The folder is the one that holds the list, so it surely exists and the error is not about a
  // missing file.
  const ChildResult result = run_batch({list, files.folder()});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            console_text("callsign-arp-batch: " + files.folder() + ": Is a directory\n"));
  EXPECT_EQ(result.exit_status, 1);
}

// Long inputs of one shape: the line limit holds however a line arrives, and lines of any
// number come through in order.
TEST(BatchList, LongInputsAreReadInBoundedPieces) {
  // Grows to 70,000 lines of about 20 bytes each, with the expected commands beside it.
  std::string list;
  std::string expected;
  for (int i = 0; i < 70000; ++i) {
    const std::string ip = "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) +
                           "." + std::to_string(i & 255);
    // These lines end in CRLF, so a line end, too, can fall across two reads.
    list += "ABCDEF 1 " + ip + "\r\n";
    expected += "ARP -s " + ip + " 82:84:34:38:3c:40\n";
  }
  ChildResult result = run_batch({}, list);
  EXPECT_EQ(result.out, console_text(expected));
  EXPECT_EQ(result.exit_status, 0);

  // One line of 200,000 bytes, the most of it CRs: reported once, at its start.
  result = run_batch({}, "AB 1 10.0.0.1" + std::string(200000, '\r') + "x\nAB 1 10.0.0.2\n");
  EXPECT_EQ(result.err, console_text("-:1: line is longer than 4096 bytes: 'AB 1 10.0.0.1" + [] {
              std::string crs;
              // Counts the CRs left of the 80 bytes once the 13 bytes of text before them are
              // taken off.
              for (int i = 0; i < 67; ++i) {
                crs += "\\x0D";
              }
              return crs;
            }() + "'...\n"));
  EXPECT_EQ(result.exit_status, 1);
  // As many CRs before the line end are only the line end.
  result = run_batch({}, "AB 1 10.0.0.1" + std::string(200000, '\r') + "\n");
  // The same CRs with no x after them do not count towards the line's length, so the station is
  // taken. A reader that measured the line before knowing how the CRs end would refuse it.
  EXPECT_EQ(result.out, console_text("ARP -s 10.0.0.1 82:84:00:00:00:00\n"));
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace

namespace {

// The name as UTF-16 units, as Windows holds an interface's alias.
std::u16string utf16_of(std::string_view utf8) {
  // Decodes UTF-8 without checking it, so it must be given well-formed text: a cut character at
  // the end would be read past. The names and quoted pieces passed to it are whole characters.
  std::u16string units;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte alone tells how many bytes a character has: below 0x80 one, below 0xE0 two,
    // below 0xF0 three, else four. A continuation byte taken for a lead would count as two.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Shifting 0x7F by the length leaves just the lead's own bits: 0x1F for two bytes, 0x0F for
    // three and 0x07 for four.
    std::uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      // Each byte after the lead adds its low six bits, so E2 81 98 becomes 2, then 0x81, then
      // 0x2058.
      code_point = code_point << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
    }
    if (code_point > 0xFFFF) {
      // Beyond 0xFFFF a character takes two units, each with ten bits of what is left after taking
      // off 0x10000. U+1F4E1 leaves 0xF4E1, whose upper bits are 0x3D and lower ones 0x0E1, which
      // gives D83D DCE1.
      units += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(code_point);
    }
    at += length;
  }
  return units;
}

// PowerShell's reading of one argument at `at`, as far as the form uses its grammar: a
// single-quoted string (any of its quote characters ends it, two of them stand for one), or
// a parenthesized sum of such strings and [char]0xNNNN terms. Empty when it is neither, or
// the argument is not followed by " -IPAddress ".
std::optional<std::u16string> powershell_argument(std::string_view line, std::size_t at) {
  // The length in bytes of the quote character at `i`, or 0 where there is none. Besides the ASCII
  // quote these are U+2018 to U+201B, in UTF-8 E2 80 98 to E2 80 9B. `i` may be the line's end but
  // not past it, where substr() would throw.
  const auto quote_length = [&](std::size_t i) -> std::size_t {
    if (i < line.size() && line[i] == '\'') {
      return 1;
    }
    const bool typographic = line.substr(i, 2) == "\xE2\x80" && i + 2 < line.size() &&
                             static_cast<unsigned char>(line[i + 2]) >= 0x98 &&
                             static_cast<unsigned char>(line[i + 2]) <= 0x9B;
    return typographic ? 3 : 0;
  };
  // Reads one quoted string at `at`, appends its value to `text` and leaves `at` after the closing
  // quote. It gives false when there is no opening quote or the line ends before a closing one;
  // `text` may then hold a part, which the caller throws away.
  const auto quoted = [&](std::u16string& text) {
    std::size_t length = quote_length(at);
    if (length == 0) {
      return false;
    }
    at += length;
    for (;;) {
      if (at >= line.size()) {
        return false;
      }
      length = quote_length(at);
      if (length > 0) {
        // One quote character may end the string or be the first of two. Looking one further
        // decides it, and the two need not be the same character.
        const std::size_t second = quote_length(at + length);
        if (second == 0) {
          at += length;
          return true;
        }
        // Of a doubled quote the first is the one that counts, and the second is just passed over.
        // If a name's quote had been doubled with a different character in front, the comparison
        // with the name would show it.
        text += utf16_of(line.substr(at, length));
        at += length + second;
        continue;
      }
      // Takes one whole character: its first byte, then each continuation byte, 10xxxxxx. Going
      // byte by byte would hand utf16_of() pieces of characters.
      const std::size_t start = at++;
      while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) {
        ++at;
      }
      text += utf16_of(line.substr(start, at - start));
    }
  };
  std::u16string text;
  if (line.substr(at, 1) == "(") {
    ++at;
    // Reads the terms of the sum. Each term but the first must follow " + "; where that is missing
    // the sum is over and the closing parenthesis is due. At least one term is required, so "()"
    // is no argument.
    for (bool first = true;; first = false) {
      if (!first && line.substr(at, 3) != " + ") {
        break;
      }
      at += first ? 0 : 3;
      if (line.substr(at, 8) == "[char]0x") {
        // A [char] term is one UTF-16 unit, so a character beyond U+FFFF comes as two terms, and
        // their units join here to the same pair that utf16_of() gives.
        text += static_cast<char16_t>(std::stoul(std::string(line.substr(at + 8, 4)), nullptr, 16));
        // Twelve bytes: the eight of "[char]0x" and four hex digits.
        at += 12;
      } else if (!quoted(text)) {
        return std::nullopt;
      }
    }
    // Anything else after the last term means that PowerShell would read on, so the argument does
    // not end where the form meant it to.
    if (line.substr(at, 1) != ")") {
      return std::nullopt;
    }
    ++at;
  } else if (!quoted(text)) {
    return std::nullopt;
  }
  // The parameter that follows proves where the argument ends. Had a quote in the name closed the
  // string too early, the rest of the name would stand here instead.
  if (line.substr(at, 12) != " -IPAddress ") {
    return std::nullopt;
  }
  return text;
}

// Whatever a name holds, each form's line gives the cmdlet or netsh exactly one argument, the
// name itself, in every code page Windows may read the file in. The PowerShell form is ASCII
// alone, so that cp1252, cp1250, cp437 and UTF-8 read it alike; the netsh form passes the
// name's bytes on, and no byte above 0x7F reads as ASCII in any of those code pages, so its
// quotes hold in each of them.
TEST(BatchForms, EachNameIsOneArgumentInEveryCodePage) {
  // The names are chosen to break out of quotes or to be changed on the way: each kind of quote,
  // text that looks like a second command or like the form's own sum, a backslash at the end, and
  // characters at the edges of one, two, three and four bytes. U+2058 ends in the same byte, 98,
  // as the quote U+2018 and differs from it just in the middle byte, so a check of the last byte
  // alone would mistake it for one.
  const struct {
    const char* name;
    bool in_cp1252;  // Wine gives the Windows build its arguments in code page 1252
  } names[] = {
      {"Radio Link", true},
      {"Bob's radio", true},
      {"\xE2\x80\x99radio\xE2\x80\x98", true},  // U+2019, U+2018
      {"\xE2\x80\x9A\xE2\x80\x9B", false},      // U+201A, U+201B
      {"\xC3\x91"
       "a",
       true},  // Ñ
      {"Conexi\xC3\xB3n", true},
      {"\xC3\xA9;calc;#", true},  // é;calc;#
      {"x' + '' + y", true},
      {"\xE2\x81\x98", false},  // U+2058, no quote
      {"a\\", true},
      {"a!b", true},
      {"a*", true},
      {"\xF0\x9F\x93\xA1", false},  // U+1F4E1, a pair of units
      {"\xF0\x9F\x98\x80", false},  // U+1F600, a low unit with its tenth bit set
      {"a\xEF\xBF\xBF", false},     // U+FFFF, the last of one unit
      {"a\xC2\x80", false},         // U+0080, the first beyond ASCII
  };
  for (const auto& n : names) {
    if (program.crlf_line_ends && !n.in_cp1252) {
      // A name that code page 1252 does not hold would reach the Windows build changed, and the
      // comparison would then be with a name the tool never got.
      continue;
    }
    const std::string name = n.name;
    // The PowerShell form is compared in units and not bytes, because its [char] terms can spell
    // single units.
    const std::u16string units = utf16_of(name);
    const ChildResult powershell =
        run_batch({"--format=powershell", "--device=" + name}, "N0CALL-7 2 44.131.91.2\n");
    // The same characters as in the refusal test above. Such a name must be refused by this form
    // although it is harmless inside quotes, as the cmdlet itself would take it for a pattern.
    const bool wildcard = name.find_first_of("*?[]`") != std::string::npos;
    if (wildcard) {
      EXPECT_EQ(powershell.exit_status, 2) << name;
      EXPECT_EQ(powershell.out, "") << name;
    } else {
      ASSERT_EQ(powershell.exit_status, 0) << name;
      // Any byte above 0x7F could read as another character, perhaps a quote, in some code page,
      // so one alone is enough to stop the test.
      for (const char c : powershell.out) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << name << ": " << powershell.out;
      }
      // Counts the arguments found. Without the count an output with no -InterfaceAlias at all
      // would pass, as the loop would have nothing to check.
      std::size_t aliases = 0;
      for (std::size_t at = powershell.out.find("-InterfaceAlias "); at != std::string::npos;
           at = powershell.out.find("-InterfaceAlias ", at + 1)) {
        // The argument begins 16 bytes on, after "-InterfaceAlias" and its blank.
        const auto argument = powershell_argument(powershell.out, at + 16);
        ASSERT_TRUE(argument.has_value()) << name << ": " << powershell.out;
        // Reading the argument back must give the very units of the name: nothing lost, nothing
        // added and no quote left doubled.
        EXPECT_TRUE(*argument == units) << name << ": " << powershell.out;
        ++aliases;
      }
      EXPECT_EQ(aliases, 2u) << name;  // Remove-NetNeighbor's, New-NetNeighbor's
    }

    // The same name in the netsh form, which has rules of its own: a* is refused above but taken
    // here, and a!b the other way round.
    const ChildResult netsh =
        run_batch({"--format=netsh", "--device=" + name}, "N0CALL-7 2 44.131.91.2\n");
    // cmd reads % and ! inside quotes, and the C runtime takes \" as a quote.
    if (name.find_first_of("%!") != std::string::npos || name.ends_with('\\')) {
      EXPECT_EQ(netsh.exit_status, 2) << name;
      EXPECT_EQ(netsh.out, "") << name;
      // Refused as it should be, so there is no line to take apart.
      continue;
    }
    ASSERT_EQ(netsh.exit_status, 0) << name;
    // All that stands before the name, up to and including its opening quote. Only the first
    // line's end goes through console_text(), as the second line has no end yet.
    const std::string start =
        console_text("REM N0CALL-7 port 2\n") + "netsh interface ipv4 set neighbors \"";
    ASSERT_TRUE(netsh.out.starts_with(start)) << netsh.out;
    // The first quote after the opening one closes the name. None of these names holds an ASCII
    // double quote, so it has to be the form's own.
    const std::size_t close = netsh.out.find('"', start.size());
    const std::string written = netsh.out.substr(start.size(), close - start.size());
    // Straight after the closing quote the addresses must follow and nothing more, which shows
    // that the name did not spill out of its quotes.
    EXPECT_EQ(netsh.out.substr(close), console_text("\" 44.131.91.2 9c-60-37-2e-5a-58\n"));
    // The bytes of the name are compared on builds that get their arguments unchanged. For the
    // Windows build both sides are made empty, since it writes the name in its code page and not
    // in UTF-8.
    EXPECT_EQ(program.crlf_line_ends ? "" : written, program.crlf_line_ends ? "" : name);
  }
}

}  // namespace

namespace {

// --apply's own refusals; the Windows build refuses it whole.
TEST(BatchCommandLine, RefusesWhatApplyCannotTake) {
  // Ends every error below, on both builds.
  const std::string hint = "Try 'callsign-arp-batch --help' for more information.\n";
  // The one message that the Windows build gives for all the cases, whatever else is wrong with
  // them: it has to refuse the mode before looking at the other options.
  const std::string windows =
      "--apply, --watch and --export reach Linux's neighbour table; on Windows, write the "
      "commands with --format=netsh or --format=powershell";
  // Each case breaks one rule of --apply, --watch or --export and is otherwise complete, so the
  // message expected is the one for that rule. Most give `-` as the list, since --apply does not
  // fall back on standard input by itself: leaving FILE out is a fault of its own. The --station
  // cases stop at the first part that is wrong: the number of fields, then the SSID or the port.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } refusals[] = {
      {{"--apply"}, "--apply needs --device=NAME, the interface whose table it changes"},
      {{"--apply", "-D", "radio0", "-f", "ip"},
       "--apply changes the table itself: it takes no --format, --hyphens or --interface"},
      {{"--apply", "-D", "radio0", "--hyphens"},
       "--apply changes the table itself: it takes no --format, --hyphens or --interface"},
      {{"--apply", "-D", "radio0", "-i", "44.0.0.1"},
       "--apply changes the table itself: it takes no --format, --hyphens or --interface"},
      {{"--apply", "-D", "radio0"}, "--apply needs the list: give FILE, or - for standard input"},
      {{"--apply", "-D", "radio0", "--watch", "-n", "-"},
       "--watch keeps the table, and --dry-run changes nothing: they do not go together"},
      {{"--apply", "-D", "radio0", "--watch", "-d", "-"},
       "--watch keeps the entries, and --delete removes them: they do not go together"},
      {{"--export"}, "--export needs --device=NAME, the interface whose table it reads"},
      {{"--export", "-D", "radio0", "-"}, "--export reads a table, not a list: it takes no FILE"},
      {{"--export", "-D", "radio0", "--prune"},
       "--export writes the list of a table: it takes --device alone"},
      {{"--export", "--apply", "-D", "radio0"},
       "--export writes the list of a table: it takes --device alone"},
      {{"--export", "-D", "a b"},
       "--device: a Linux interface name has no blank, '/' or ':': 'a b'"},
      {{"--apply", "-D", "radio/0"},
       "--device: a Linux interface name has no blank, '/' or ':': 'radio/0'"},
      {{"--apply", "-D", "radio0", "--prune", "--delete", "-"},
       "--delete and --prune cannot be used together"},
      {{"--apply", "-D", "radio0", "--delete", "--station=N0CALL-7 2", "-"},
       "--station gives the device its address, which --delete leaves alone"},
      {{"--apply", "-D", "radio0", "--station=QST-3 2", "-"},
       "--station: QST is the broadcast, never a device's own address: 'QST-3 2'"},
      {{"--apply", "-D", "radio0", "--station=N0CALL-7", "-"},
       "--station: not a callsign and a port: 'N0CALL-7'"},
      {{"--apply", "-D", "radio0", "--station=N0CALL-7 2 44.0.0.1", "-"},
       "--station: not a callsign and a port: 'N0CALL-7 2 44.0.0.1'"},
      {{"--apply", "-D", "radio0", "--station=N0CALL-77 2", "-"},
       "--station: SSID is not a number from 0 to 15: 'N0CALL-77 2'"},
      {{"--apply", "-D", "radio0", "--station=N0CALL 17", "-"},
       "--station: port is not a number from 1 to 16: 'N0CALL 17'"},
      {{"--export", "-D", "radio0", "--station=N0CALL 1"},
       "--export writes the list of a table: it takes --device alone"},
  };
  for (const auto& refusal : refusals) {
    // A good list is on standard input here too, so what is refused is the command line and not
    // the list.
    const ChildResult result = run_batch(refusal.arguments, kSampleList);
    EXPECT_EQ(result.out, "");
    // Chooses the message by build, so the same cases serve both.
    const std::string error = program.crlf_line_ends ? windows : refusal.error;
    EXPECT_EQ(result.err, console_text("callsign-arp-batch: " + error + "\n" + hint))
        << refusal.arguments[1];
    EXPECT_EQ(result.exit_status, 2);
  }
}

// The lists are checked before the table is looked at: a wrong line, and nothing is touched.
TEST(BatchApply, AWrongListTouchesNothing) {
  // The Windows build refuses --apply as a wrong command line, with another message and status 2,
  // so it has nothing to show here.
  if (program.crlf_line_ends) {
    GTEST_SKIP() << "the Windows build has no --apply";
  }
  const ChildResult result = run_batch({"--apply", "--device=no-such-device", "-"},
                                       "N0CALL-7 2 44.131.91.2\nAB 99 1.2.3.4\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "-:2: port is not a number from 1 to 16: '99'\n");
  // Status 1, as for any other wrong list: --apply does not change how a list's faults are
  // reported.
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace

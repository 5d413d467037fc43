#!/usr/bin/env python3
"""The Wireshark plugin under the real client: tshark reads pcap files written here, with the
plugin loaded by -X lua_script:, and each field it gives must be what callsign-arp-lookup says
of the same address.
- Frames: an ARP request and its reply (and ARP packets of every shape: IEEE 802 hardware,
  IPv6 protocol addresses, cut after the target, hardware addresses of another length), IPv4 between stations, a tactical name (BBS), the
  broadcast, a vendor's address that a callsign makes (84:8c:8d, a phone maker's in Wireshark's
  manuf, and BFY's), an address no callsign makes; and a file of frames that are not Ethernet
  (raw IPv4), which get no field.
- The decoder: a table of addresses across every SSID and port and every callsign length, and
  addresses of no station, each the source of a frame, against the lookup's naming, with and
  without callsign_arp.all (set through -o); both ways, named or not, and the text.
- Wireshark's name resolution (-N m, with an ethers file naming a station's address) changes
  nothing the plugin gives.
- callsign_arp.list, and a station that disagrees with it (callsign_arp.listed, the expert
  note), shown by a display filter and by -z expert;
- callsign_arp.list: a net's list (comments, blank lines, CR LF, a tactical name, QST, lower
  case) names its stations alone, as the lookup's --list does; a wrong line is passed over
  with a line in the log: a line for each fault the batch tool finds, a byte order mark, a
  list that is not there; each field marks its own address's bytes (-T pdml).
- The plugin run in an environment that refuses any new global: it makes none.
Usage: wireshark_test.py PLUGIN LOOKUP BATCH"""
import os, random, shutil, struct, subprocess, sys, tempfile

plugin, lookup, batch = (os.path.abspath(a) for a in sys.argv[1:4])
if shutil.which("tshark") is None:
    print("tshark (Debian's package) is missing: the plugin was not run", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)
work = tempfile.mkdtemp()
failures = []

# tshark reads its preferences and the ethers file from the user's folders: a home of its own,
# so that nothing this machine holds changes the answers.
home = os.path.join(work, "home")
os.makedirs(os.path.join(home, ".config", "wireshark"))
environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
# Nor may a plugin installed for every user (this one's package, say): tshark runs with its
# global plugin folder empty, a mount of its own over it as root (where tshark does not read
# WIRESHARK_PLUGIN_DIR), the variable elsewhere.
empty = os.path.join(work, "no-plugins")
os.makedirs(empty)
folders = subprocess.run(["tshark", "-G", "folders"], capture_output=True, text=True,
                         env=environment).stdout
global_plugins = [line.split("\t")[-1].strip() for line in folders.splitlines()
                  if line.startswith("Global Lua Plugins:")][0]
if os.geteuid() == 0:
    TSHARK = ["unshare", "--mount", "sh", "-c",
              '{ mount --bind "$0" "$1" || [ ! -d "$1" ]; } || exit 99; shift; exec tshark "$@"',
              empty, global_plugins]
else:
    environment["WIRESHARK_PLUGIN_DIR"] = empty
    TSHARK = ["tshark"]


def pcap(name, linktype, frames):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, linktype))
        for i, frame in enumerate(frames):
            f.write(struct.pack("<IIII", 1700000000 + i, 0, len(frame), len(frame)))
            f.write(frame)
    return path


def mac(text):
    return bytes(int(part, 16) for part in text.split(":"))


def ipv4_packet(source, destination):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 28, 1, 0, 64, 17, 0, bytes(source),
                         bytes(destination))
    return header + struct.pack("!HHHH", 1000, 2000, 8, 0)


def ethernet(destination, source, kind, payload):
    return mac(destination) + mac(source) + struct.pack("!H", kind) + payload


def arp(operation, sender, sender_ip, target, target_ip):
    return struct.pack("!HHBBH", 1, 0x0800, 6, 4, operation) + mac(sender) + bytes(sender_ip) + \
        mac(target) + bytes(target_ip)


def complaints(stderr):
    """What tshark said beyond its warning that it runs as root (the tests may)."""
    return "\n".join(line for line in stderr.splitlines()
                     if line.strip() and not line.startswith("Running as user "))


FIELDS = ["callsign_arp.src", "callsign_arp.dst", "callsign_arp.arp_src", "callsign_arp.arp_dst",
          "callsign_arp.station"]


def tshark(path, *options):
    command = TSHARK + ["-n", "-r", path, "-X", "lua_script:" + plugin, "-T", "fields",
               "-E", "separator=|", "-E", "occurrence=a", "-E", "aggregator=,"]
    for field in FIELDS:
        command += ["-e", field]
    result = subprocess.run(command + list(options), capture_output=True, text=True,
                            env=environment, cwd=work)
    if result.returncode != 0 or complaints(result.stderr):
        failures.append("tshark %s: %s" % (" ".join(options), complaints(result.stderr)))
    return [line.split("|") for line in result.stdout.splitlines()]


def named(addresses, every, options=()):
    """What the lookup appends for each address: its text, or "" for none."""
    text = "".join(a + "\n" for a in addresses)
    out = subprocess.run([lookup] + (["--all"] if every else []) + list(options), input=text,
                         capture_output=True, text=True, check=True).stdout.splitlines()
    names = []
    for address, line in zip(addresses, out):
        names.append(line[len(address):].strip() if line != address else "")
    return names


def station_of(text):
    return "QST" if text == "QST (broadcast)" else text.rsplit(" port ", 1)[0] if text else ""


# The frames of a net.
n0call = "9c:60:37:2e:5a:58"   # N0CALL-7 port 2
k1abc = "96:62:2c:30:34:00"    # K1ABC port 1
bbs = "84:84:74:00:00:00"      # BBS port 1, a tactical name
vendor = "84:8c:8d:90:00:00"   # made by BFY, a maker's prefix in manuf
nobody = "00:11:22:33:44:55"   # no callsign makes it
qst = "ff:ff:ff:ff:ff:ff"
zero = "00:00:00:00:00:00"
ip_a, ip_b = [44, 131, 91, 2], [44, 131, 91, 9]
frames = [
    ethernet(qst, n0call, 0x0806, arp(1, n0call, ip_a, zero, ip_b)),
    ethernet(n0call, k1abc, 0x0806, arp(2, k1abc, ip_b, n0call, ip_a)),
    ethernet(k1abc, n0call, 0x0800, ipv4_packet(ip_a, ip_b)),
    ethernet(n0call, bbs, 0x0800, ipv4_packet([44, 131, 91, 10], ip_a)),
    ethernet(nobody, vendor, 0x0800, ipv4_packet(ip_b, ip_a)),
]
net = pcap("net.pcap", 1, frames)
addresses = [n0call, k1abc, bbs, vendor, nobody, qst, zero]
for every in (False, True):
    names = dict(zip(addresses, named(addresses, every)))
    options = ["-o", "callsign_arp.all:TRUE"] if every else []
    got = tshark(net, *options)
    layout = [(n0call, qst, n0call, zero), (k1abc, n0call, k1abc, n0call), (n0call, k1abc, None, None),
              (bbs, n0call, None, None), (vendor, nobody, None, None)]
    for number, (row, addresses_of_frame) in enumerate(zip(got, layout), 1):
        wanted = [names[a] if a else "" for a in addresses_of_frame]
        stations = [station_of(w) for w in wanted if w]
        if row[:4] != wanted or row[4].split(",") != (stations or [""]):
            failures.append("frame %d%s: %s, not %s" % (number, " (all)" if every else "", row,
                                                          wanted + [",".join(stations)]))
    if len(got) != len(frames):
        failures.append("%d frames read, not %d" % (len(got), len(frames)))

# The display filter finds a station's frames whatever its port.
result = subprocess.run(TSHARK + ["-n", "-r", net, "-X", "lua_script:" + plugin, "-Y",
                         'callsign_arp.station == "N0CALL-7"', "-T", "fields", "-e",
                         "frame.number"], capture_output=True, text=True, env=environment)
if result.stdout.split() != ["1", "2", "3", "4"]:
    failures.append("the filter on N0CALL-7 found frames %s" % result.stdout.split())

# The Info column says them.
result = subprocess.run(TSHARK + ["-n", "-r", net, "-X", "lua_script:" + plugin, "-T", "fields",
                         "-e", "_ws.col.Info"], capture_output=True, text=True, env=environment)
if "[N0CALL-7 port 2, QST (broadcast), N0CALL-7 port 2]" not in result.stdout.splitlines()[0]:
    failures.append("the Info column of frame 1: %s" % result.stdout.splitlines()[0])
# ... and so does tshark's summary, for which Wireshark builds no tree at all.
result = subprocess.run(TSHARK + ["-n", "-r", net, "-X", "lua_script:" + plugin],
                        capture_output=True, text=True, env=environment)
summary = result.stdout.splitlines()
if len(summary) != len(frames) or "[N0CALL-7 port 2, QST (broadcast), N0CALL-7 port 2]" \
        not in summary[0] or "[BBS" in summary[3] or "[" in summary[4]:
    failures.append("the summary: %s" % summary)

# An ARP packet behind VLAN tags (802.1Q, and 802.1ad outside it) names its sender and target.
tagged = pcap("tagged.pcap", 1, [
    ethernet(qst, k1abc, 0x88A8, struct.pack("!HH", 5, 0x8100) + struct.pack("!HH", 7, 0x0806) +
             arp(1, k1abc, ip_b, n0call, ip_a))])
names = dict(zip(addresses, named(addresses, False)))
wanted = [names[k1abc], names[qst], names[k1abc], names[n0call]]
got = tshark(tagged)
if got != [wanted + [",".join(station_of(w) for w in wanted)]]:
    failures.append("a tagged ARP packet: %s, not %s" % (got, wanted))

# ARP packets of every shape whose hardware addresses are Ethernet's name their sender and
# target (IEEE 802 hardware, IPv6 protocol addresses, a packet cut right after the target's
# hardware address); one of other hardware address lengths names neither; a frame that is an
# Ethernet header alone still names its addresses.
g4xyz = "8e:68:88:8d:90:00"  # G4XYZ port 3


def arp_shape(hardware, protocol, hardware_length, protocol_length, sender, target):
    return struct.pack("!HHBBH", hardware, protocol, hardware_length, protocol_length, 1) + \
        sender + bytes(protocol_length) + target + bytes(protocol_length)


whole_arp = ethernet(qst, n0call, 0x0806, arp(1, n0call, ip_a, g4xyz, ip_b))
shapes = [
    ("IEEE 802 hardware", ethernet(qst, n0call, 0x0806,
                                   arp_shape(6, 0x0800, 6, 4, mac(n0call), mac(g4xyz))), True),
    ("IPv6 protocol addresses", ethernet(qst, n0call, 0x0806,
                                         arp_shape(1, 0x86DD, 6, 16, mac(n0call), mac(g4xyz))),
     True),
    ("cut after the target's hardware address", whole_arp[:38], True),
    ("hardware addresses of eight bytes",
     ethernet(qst, n0call, 0x0806, arp_shape(1, 0x0800, 8, 4, mac(n0call) + bytes(2),
                                             mac(g4xyz) + bytes(2))), False),
    ("an Ethernet header alone", ethernet(qst, n0call, 0x0806, b""), False),
]
names = dict(zip([n0call, qst, g4xyz], named([n0call, qst, g4xyz], False)))
got = tshark(pcap("shapes.pcap", 1, [frame for _, frame, _ in shapes]))
for (name, _, read), row in zip(shapes, got + [None] * len(shapes)):
    wanted = [names[n0call], names[qst]] + ([names[n0call], names[g4xyz]] if read else ["", ""])
    wanted.append(",".join(station_of(w) for w in wanted if w))
    if row != wanted:
        failures.append("an ARP packet, %s: %s, not %s" % (name, row, wanted))
# Each field marks its own address's bytes in the frame.
pdml = subprocess.run(TSHARK + ["-n", "-r", net, "-X", "lua_script:" + plugin, "-T", "pdml",
                                "-c", "1"], capture_output=True, text=True, env=environment).stdout
for field, position, value in (("callsign_arp.src", 6, "9c60372e5a58"),
                               ("callsign_arp.dst", 0, "ffffffffffff")):
    marked = [line for line in pdml.splitlines() if 'name="%s"' % field in line]
    if not marked or 'pos="%d"' % position not in marked[0] or \
            'value="%s"' % value not in marked[0]:
        failures.append("%s in the tree: %s" % (field, marked))

# Wireshark's own names for the addresses change nothing.
with open(os.path.join(home, ".config", "wireshark", "ethers"), "w") as f:
    f.write("%s somebody\n%s otherbody\n" % (n0call, k1abc))
plain = tshark(net)
resolved = tshark(net, "-N", "m")
if plain != resolved:
    failures.append("with -N m: %s, not %s" % (resolved, plain))
os.remove(os.path.join(home, ".config", "wireshark", "ethers"))

# The batch tool's names form as Wireshark's ethers file: with -N m, each frame's source and
# destination are resolved to the stations' names, a callsign on two ports told apart.
station_list = "N0CALL-7 2 44.131.91.2\nK1ABC 1 44.131.91.9\nBBS 1 44.131.91.10\nBBS 2 44.131.92.10\n"
with open(os.path.join(home, ".config", "wireshark", "ethers"), "w") as f:
    f.write(subprocess.run([batch, "--format=names"], input=station_list, capture_output=True,
                           text=True, check=True).stdout)
bbs_two = "84:84:75:00:00:00"  # BBS port 2
named_frames = pcap("names.pcap", 1, [ethernet(k1abc, n0call, 0x0800, ipv4_packet(ip_a, ip_b)),
                                      ethernet(bbs_two, bbs, 0x0800, ipv4_packet(ip_a, ip_b))])
resolved = subprocess.run(TSHARK + ["-N", "m", "-r", named_frames, "-T", "fields", "-e",
                                    "eth.src_resolved", "-e", "eth.dst_resolved"],
                          capture_output=True, text=True, env=environment, cwd=work).stdout
if resolved.split("\n") != ["N0CALL-7\tK1ABC", "BBS_port1\tBBS_port2", ""]:
    failures.append("the names form with -N m: %r" % resolved)
os.remove(os.path.join(home, ".config", "wireshark", "ethers"))
# Columns of the stations, as the lookup's man page says to set them: gui.column.format with
# the plugin's fields (callsign_arp.all for the tactical name).
columns = subprocess.run(
    TSHARK + ["-r", named_frames, "-X", "lua_script:" + plugin, "-o", "callsign_arp.all:TRUE",
              "-o",
              'gui.column.format:"No.","%m","Source station","%Cus:callsign_arp.src:0:R",'
              '"Destination station","%Cus:callsign_arp.dst:0:R"'],
    capture_output=True, text=True, env=environment, cwd=work)
if [line.split() for line in columns.stdout.splitlines()] != [
        ["1", "N0CALL-7", "port", "2", "K1ABC", "port", "1"],
        ["2", "BBS", "port", "1", "BBS", "port", "2"]]:
    failures.append("the station columns: %r %r" % (columns.stdout, complaints(columns.stderr)))

# Frames that are not Ethernet get nothing.
raw = pcap("raw.pcap", 101, [ipv4_packet(ip_a, ip_b)])
if tshark(raw) != [["", "", "", "", ""]]:
    failures.append("a raw IPv4 frame got %s" % tshark(raw))
# Nor do Linux's cooked captures (tshark -i any), whose bytes 6-11 are the sender's address.
cooked = pcap("cooked.pcap", 113, [struct.pack("!HHH", 0, 1, 6) + mac(n0call) + bytes(2) +
                                   struct.pack("!H", 0x0806) + arp(1, n0call, ip_a, zero, ip_b)])
if tshark(cooked) != [["", "", "", "", ""]]:
    failures.append("a cooked frame got %s" % tshark(cooked))

# The decoder: every SSID and port, every callsign length, and addresses of no station.
callsigns = ["K", "K1", "1A", "K1A", "G4AB", "N0CAL", "N0CALL", "ABCDEF", "2E0ABC", "AB",
             "X9Z9", "ABC", "123", "QST"]
lines = []
for callsign in callsigns:
    for ssid in range(16):
        for port in range(1, 17):
            lines.append("%s-%d %d 10.%d.%d.%d" % (callsign, ssid, port, len(lines) >> 16,
                                                  (len(lines) >> 8) & 255, len(lines) & 255))
listed = subprocess.run([batch, "--format=names"], input="\n".join(lines) + "\n",
                        capture_output=True, text=True, check=True).stdout.split()[0::2]
rng = random.Random(44)
others = [":".join("%02x" % rng.randrange(256) for _ in range(6)) for _ in range(3000)]
# Six spaces, the callsign of no station, with each SSID and port bit.
spaces = ["40:40:00:00:00:00", "40:40:03:03:03:03"]
table = sorted(set(listed + others + spaces))
frames = [ethernet(zero, a, 0x0800, ipv4_packet(ip_a, ip_b)) for a in table]
decoded = pcap("decoder.pcap", 1, frames)
for every in (False, True):
    names = named(table, every)
    got = tshark(decoded, *(["-o", "callsign_arp.all:TRUE"] if every else []))
    wrong = [(a, row[0], n) for a, row, n in zip(table, got, names) if row[0] != n]
    if wrong or len(got) != len(table):
        failures.append("the decoder%s: %d of %d differ, as %s" % (" (all)" if every else "",
                                                                 len(wrong), len(table), wrong[:5]))
    if every:
        named_count = sum(1 for n in names if n)
        print("decoder: %d addresses, %d named with all, each as the lookup names it"
              % (len(table), named_count))

# A net's list: its stations alone are named, as the lookup's --list names them; the list
# with comments, blank lines and CR LF, a tactical name, QST, and a callsign in lower case.
net_list = os.path.join(work, "net.txt")
with open(net_list, "w", newline="") as f:
    f.write("# the net\r\n\r\nBBS 1 44.131.91.10\r\nQST 2 44.131.255.255  # all\r\n"
            "k1a-3 4 44.131.91.11\r\n")
    for number, line in enumerate(lines[::37]):
        if not line.startswith("QST"):
            f.write(line.rsplit(" ", 1)[0] + " 44.1.%d.%d\r\n" % (number // 250, 1 + number % 250))
names = named(table + [bbs, n0call], False, ["--list", net_list])
got = tshark(pcap("listed.pcap", 1, frames + [ethernet(zero, a, 0x0800, ipv4_packet(ip_a, ip_b))
                                             for a in (bbs, n0call)]),
             "-o", "callsign_arp.list:" + net_list)
wrong = [(a, row[0], n) for a, row, n in zip(table + [bbs, n0call], got, names) if row[0] != n]
if wrong or sum(1 for n in names if n) < 50:
    failures.append("with the list: %d differ, as %s" % (len(wrong), wrong[:5]))
# A station that disagrees with the list: an IPv4 source or an ARP sender that the list gives
# to another station than the frame's source, and an ARP packet of a listed station from an
# address the list gives nobody, get callsign_arp.listed and an expert note; what agrees, and
# an IPv4 frame routed from elsewhere, get nothing.
agree_list = os.path.join(work, "agree.txt")
with open(agree_list, "w") as f:
    f.write("N0CALL-7 2 44.131.91.2\nK1ABC 1 44.131.91.9\n")
random_card = "02:12:34:56:78:9a"
own, other, elsewhere, unlisted = [44, 131, 91, 2], [44, 131, 91, 9], [44, 131, 200, 1], \
    [44, 131, 91, 77]
disagreeing = pcap("disagree.pcap", 1, [
    ethernet(k1abc, n0call, 0x0800, ipv4_packet(own, other)),
    ethernet(n0call, k1abc, 0x0800, ipv4_packet(own, other)),
    ethernet(n0call, random_card, 0x0800, ipv4_packet(other, own)),
    ethernet(n0call, k1abc, 0x0800, ipv4_packet(elsewhere, own)),
    ethernet(qst, k1abc, 0x0806, arp(1, k1abc, unlisted, zero, own)),
    ethernet(qst, k1abc, 0x0806, arp(1, k1abc, other, zero, own)),
    ethernet(qst, n0call, 0x0806, arp(1, n0call, other, zero, own)),
])
marked = subprocess.run(
    TSHARK + ["-n", "-r", disagreeing, "-X", "lua_script:" + plugin, "-o",
              "callsign_arp.list:" + agree_list, "-Y", "callsign_arp.listed", "-T", "fields",
              "-e", "frame.number", "-e", "callsign_arp.listed"],
    capture_output=True, text=True, env=environment, cwd=work).stdout.splitlines()
if marked != ["2\tN0CALL-7 port 2", "3\tK1ABC port 1", "5\tnone", "7\tK1ABC port 1"]:
    failures.append("the frames that disagree with the list: %r" % marked)
notes = subprocess.run(
    TSHARK + ["-n", "-q", "-r", disagreeing, "-X", "lua_script:" + plugin, "-o",
              "callsign_arp.list:" + agree_list, "-z", "expert,warn"],
    capture_output=True, text=True, env=environment, cwd=work).stdout
for said in ("K1ABC port 1: the list gives 44.131.91.2 to N0CALL-7 port 2",
             "an address of no listed station: the list gives 44.131.91.9 to K1ABC port 1",
             "K1ABC port 1 sends from 44.131.91.77, which the list gives no station",
             "N0CALL-7 port 2: the list gives 44.131.91.9 to K1ABC port 1"):
    if said not in notes:
        failures.append("tshark -z expert lacks %r: %s" % (said, notes))
# Without a list, nothing is held against one.
unmarked = subprocess.run(
    TSHARK + ["-n", "-r", disagreeing, "-X", "lua_script:" + plugin, "-Y", "callsign_arp.listed"],
    capture_output=True, text=True, env=environment, cwd=work).stdout
if unmarked:
    failures.append("without a list, frames disagree: %r" % unmarked)

# Each line the batch tool refuses is passed over with its reason, the station it would give
# unnamed; a byte order mark before the first line is no part of it; a list that is not there
# names no station at all.
one_line = os.path.join(work, "one.txt")
for line, reason in [
        ("N0CALL-7 2 44.131.91.2 extra", "not CALLSIGN[-SSID] PORT IP-ADDRESS"),
        ("N0CALL7 2 44.131.91.2", "callsign is not 1 to 6 letters and digits"),
        ("N0CALL-16 2 44.131.91.2", "SSID is not a number from 0 to 15"),
        ("N0CALL-7 0 44.131.91.2", "port is not a number from 1 to 16"),
        ("N0CALL-7 17 44.131.91.2", "port is not a number from 1 to 16"),
        ("N0CALL-7 2 44.131.91.256", "IP address is not an IPv4 address in dotted decimal"),
        ("N0CALL-7 2 44.131.91.02", "IP address is not an IPv4 address in dotted decimal"),
        ("\ufeffN0CALL-7 2 44.131.91.2", None),
        (None, "No such file or directory: no station is named")]:
    if line is None:
        path = os.path.join(work, "missing.txt")
        said_wanted = "callsign-arp: %s: %s" % (path, reason)
    else:
        path = one_line
        with open(path, "w", encoding="utf-8") as f:
            f.write(line + "\n")
        said_wanted = "" if reason is None else \
            "callsign-arp: %s:1: %s; the line is passed over" % (path, reason)
    result = subprocess.run(TSHARK + ["-n", "-r", net, "-X", "lua_script:" + plugin, "-o",
                                      "callsign_arp.list:" + path, "-T", "fields", "-e",
                                      "callsign_arp.src", "-e", "callsign_arp.dst", "-c", "1"],
                            capture_output=True, text=True, env=environment)
    first = result.stdout.splitlines()[:1]
    first_wanted = ["N0CALL-7 port 2\t"] if reason is None else ["\t"]
    if complaints(result.stderr) != said_wanted or first != first_wanted:
        failures.append("the list line %r: %r, said %r" % (line, first,
                                                           complaints(result.stderr)))

# A wrong line is passed over, said in the log: the others are still named.
with open(net_list, "a") as f:
    f.write("AB 99 44.0.0.1\n")
result = subprocess.run(TSHARK + ["-n", "-r", net, "-X", "lua_script:" + plugin, "-o",
                                  "callsign_arp.list:" + net_list, "-T", "fields", "-e",
                                  "callsign_arp.src"], capture_output=True, text=True,
                        env=environment)
said = complaints(result.stderr)
if said != "callsign-arp: %s:%d: port is not a number from 1 to 16; the line is passed over" % (
        net_list, len(open(net_list).read().splitlines())) or result.returncode != 0:
    failures.append("a wrong list line: %r" % said)

# No global is made: the plugin run in an environment that refuses any new one, loading or
# dissecting (Wireshark gives each script an environment of its own, so a script before it
# could not see one).
strict = os.path.join(work, "strict.lua")
with open(strict, "w") as f:
    f.write("""local environment = setmetatable({}, {
  __index = _G,
  __newindex = function(_, name) error("a global: " .. tostring(name), 2) end,
})
local file = assert(io.open(%s, "rb"))
local text = file:read("*a")
file:close()
-- Wireshark's own loadfile takes no environment: load does.
assert(load(text, "@callsign-arp.lua", "t", environment))()
""" % ('"' + plugin.replace("\\", "\\\\").replace('"', '\\"') + '"'))
result = subprocess.run(TSHARK + ["-n", "-r", net, "-X", "lua_script:" + strict, "-T", "fields",
                         "-e", "callsign_arp.src"], capture_output=True, text=True,
                        env=environment)
if result.returncode != 0 or complaints(result.stderr) or \
        result.stdout.splitlines()[:1] != ["N0CALL-7 port 2"]:
    failures.append("under a script that refuses globals: %s %s" % (complaints(result.stderr),
                                                                   result.stdout.splitlines()[:1]))

shutil.rmtree(work)
for failure in failures:
    print("FAILED:", failure)
if failures:
    sys.exit(1)
print("the plugin names every address as callsign-arp-lookup does, in every frame")

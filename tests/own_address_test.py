"""callsign-arp-batch and the device's own address, against the real kernel: run inside a network
namespace of its own (own_address_test.sh makes it). Each step's report and what the kernel then
holds (`ip -j -N`) go into a transcript that the caller compares with the one expected. Then the
frames themselves, on a TAP device whose descriptor this test holds as a modem program would: a
datagram to a listed station leaves with that station's address as its destination and the own
station's as its source, and an echo request sent to the own station's address is answered; the
same after the device is made again under --watch.
Usage: own_address_test.py BATCH-PROGRAM (in the working folder, which holds the lists)"""
import fcntl
import json
import os
import select
import socket
import struct
import subprocess
import sys
import time

BATCH = sys.argv[1]
TUNSETIFF = 0x400454CA
IFF_TAP, IFF_NO_PI = 0x0002, 0x1000
WAIT = 5.0  # seconds any one condition may take before the test fails


def step(name):
    print("==", name, flush=True)


def run(*arguments):
    """The batch tool's report, standard error after standard output, and its exit status."""
    result = subprocess.run([BATCH, *arguments], capture_output=True, text=True)
    sys.stdout.write(result.stdout + result.stderr)
    if result.returncode != 0:
        print("exit", result.returncode)
    sys.stdout.flush()


def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True)


def ip_json(*arguments):
    return json.loads(subprocess.run(["ip", "-j", "-N", *arguments], check=True,
                                     capture_output=True, text=True).stdout or "[]")


def link_address(device="radio0"):
    return ip_json("link", "show", "dev", device)[0]["address"]


def table(device="radio0"):
    return sorted("%s %s %s proto %s" % (e["dst"], e.get("lladdr", "-"), " ".join(e["state"]),
                                          e.get("protocol", "-"))
                  for e in ip_json("neigh", "show", "dev", device))


def show(device="radio0"):
    print("link", link_address(device))
    for line in table(device):
        print(line)
    sys.stdout.flush()


# Entries of others that an address change flushes and that must come back exactly: a gateway's,
# one of another protocol, one learned by another (extern_learn, a router), a NOARP one, an
# IPv6 one.
OTHERS = [
    ["44.131.1.1", "lladdr", "00:11:22:33:44:55", "nud", "permanent"],
    ["44.131.1.2", "lladdr", "00:11:22:33:44:56", "nud", "permanent", "proto", "static"],
    ["44.131.1.3", "lladdr", "00:11:22:33:44:57", "nud", "permanent", "extern_learn", "router"],
    ["44.131.1.4", "lladdr", "00:11:22:33:44:58", "nud", "noarp"],
    ["fe80::1", "lladdr", "00:11:22:33:44:59", "nud", "permanent"],
]


def add_others(device="radio0"):
    for entry in OTHERS:
        ip("neigh", "replace", *entry, "dev", device)


def others(device="radio0"):
    """Every entry not ours that outlives its device's flushes, as `ip -d` shows it; not the
    kernel's own NOARP entries of group addresses (IPv6 multicast), which it makes again."""
    return sorted(json.dumps(e, sort_keys=True)
                  for family in ("-4", "-6")
                  for e in ip_json(family, "-d", "neigh", "show", "dev", device, "nud", "all")
                  if e.get("protocol") != "44" and ("PERMANENT" in e["state"] or
                  ("NOARP" in e["state"] and int(e.get("lladdr", "0")[:2], 16) & 1 == 0)))


def show_others(device="radio0"):
    print("entries of others:", len(others(device)))
    sys.stdout.flush()


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit("waited %gs in vain for %s" % (WAIT, what))
        time.sleep(0.01)


def open_tap(name, address="44.131.91.3/24"):
    """A TAP device that lives as long as this descriptor, as a modem program's does."""
    descriptor = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(descriptor, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TAP | IFF_NO_PI))
    ip("link", "set", name, "up")
    if address is not None:
        ip("addr", "add", address, "dev", name)
    return descriptor


def mac_text(raw):
    return ":".join("%02x" % b for b in raw)


def mac_bytes(text):
    return bytes(int(part, 16) for part in text.split(":"))


def frames(descriptor):
    """The frames the kernel sends out of the TAP device, until WAIT passes with none."""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([descriptor], [], [], max(0.0, deadline - time.monotonic()))
        if ready:
            try:
                yield os.read(descriptor, 65536)
            except BlockingIOError:
                pass
    raise SystemExit("no such frame came within %gs" % WAIT)


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def ipv4_packet(source, destination, protocol, payload):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), 1, 0, 64, protocol, 0,
                         socket.inet_aton(source), socket.inet_aton(destination))
    header = header[:10] + struct.pack("!H", checksum(header)) + header[12:]
    return header + payload


def ipv4_of(frame, protocol):
    """The IPv4 packet of `protocol` an Ethernet frame carries: (source, destination, payload)."""
    if len(frame) < 34 or frame[12:14] != b"\x08\x00" or frame[23] != protocol:
        return None
    length = (frame[14] & 0x0F) * 4
    return (socket.inet_ntoa(frame[26:30]), socket.inet_ntoa(frame[30:34]),
            frame[14 + length:])


def exchange_frames(descriptor):
    """A datagram out to N0CALL-7, and an echo request in from it, to the own station."""
    own = link_address()
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.sendto(b"hello", ("44.131.91.2", 9))
    sender.close()
    for frame in frames(descriptor):
        packet = ipv4_of(frame, 17)
        if packet is not None and packet[1] == "44.131.91.2":
            print("a datagram to 44.131.91.2 leaves for %s from %s" %
                  (mac_text(frame[0:6]), mac_text(frame[6:12])))
            break
    echo = struct.pack("!BBHHH", 8, 0, 0, 0x4443, 1) + b"callsign"
    echo = echo[:2] + struct.pack("!H", checksum(echo)) + echo[4:]
    request = (mac_bytes(own) + mac_bytes("9c:60:37:2e:5a:58") + b"\x08\x00" +
               ipv4_packet("44.131.91.2", "44.131.91.3", 1, echo))
    os.write(descriptor, request)
    for frame in frames(descriptor):
        packet = ipv4_of(frame, 1)
        if packet is not None and packet[2][0] == 0 and packet[1] == "44.131.91.2":
            print("an echo request to %s is answered, to %s from %s" %
                  (own, mac_text(frame[0:6]), mac_text(frame[6:12])))
            break
    sys.stdout.flush()


# The own address, step by step, on a device that another process holds.
subprocess.run(["ip", "tuntap", "add", "dev", "radio0", "mode", "tap"], check=True)
ip("link", "set", "radio0", "up", "address", "02:56:ad:f2:40:33")
ip("addr", "add", "10.9.9.9/24", "dev", "radio0")

step("no line is the device's")
# Another device's address is none of radio0's.
subprocess.run(["ip", "tuntap", "add", "dev", "other0", "mode", "tap"], check=True)
ip("addr", "add", "44.131.91.2/24", "dev", "other0")
run("--apply", "--device=radio0", "net.txt")
show()
ip("link", "del", "other0")
step("its line gives the device its address, and no entry; the entries of others stay")
ip("neigh", "replace", "44.131.91.3", "lladdr", "8e:68:88:8d:90:00", "dev", "radio0", "nud",
   "permanent", "proto", "44")
add_others()
before = others()
ip("addr", "add", "44.131.91.3/24", "dev", "radio0")
run("--apply", "--dry-run", "--device=radio0", "net.txt")
run("--apply", "--device=radio0", "net.txt")
show()
print("entries of others as they were:", others() == before)
for entry in OTHERS:
    ip("neigh", "del", entry[0], "dev", "radio0")
step("again")
run("--apply", "--device=radio0", "net.txt")
step("export")
run("--export", "--device=radio0")
step("dry run after a change by hand")
ip("link", "set", "radio0", "address", "02:56:ad:f2:40:33")
ip("neigh", "replace", "44.131.91.9", "lladdr", "96:62:2c:30:34:00", "dev", "radio0", "nud",
   "permanent")
run("--apply", "--dry-run", "--prune", "--device=radio0", "net.txt")
show()
step("delete leaves the address alone")
run("--apply", "--delete", "--device=radio0", "net.txt")
show()
step("two stations")
ip("addr", "add", "44.131.91.2/24", "dev", "radio0")
run("--apply", "--device=radio0", "net.txt")
show()
step("--station")
run("--apply", "--station=K1ABC 1", "--device=radio0", "net.txt")
show()
step("the broadcast as the device's own")
ip("addr", "add", "44.131.91.255/32", "dev", "radio0")
run("--apply", "--station=K1ABC 1", "--device=radio0", "qst.txt")
run("--apply", "--device=radio0", "qst.txt")
show()
ip("link", "del", "radio0")
step("a point-to-point address: its local end is the device's, its peer a station")
subprocess.run(["ip", "tuntap", "add", "dev", "radio1", "mode", "tap"], check=True)
ip("link", "set", "radio1", "up")
ip("addr", "add", "44.131.91.2", "peer", "44.131.91.3", "dev", "radio1")
run("--apply", "--device=radio1", "net.txt")
show("radio1")
ip("link", "del", "radio1")

step("frames")
tap = open_tap("radio0")
run("--apply", "--device=radio0", "net.txt")
exchange_frames(tap)

step("a fully static link: ARP off")
# Switching ARP flushes the table; the entries are applied again, and nothing asks the air.
ip("link", "set", "radio0", "arp", "off")
run("--apply", "--device=radio0", "net.txt")
exchange_frames(tap)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sender.sendto(b"anyone?", ("44.131.91.77", 9))
sender.close()
deadline = time.monotonic() + 1.0
while time.monotonic() < deadline:
    ready, _, _ = select.select([tap], [], [], max(0.0, deadline - time.monotonic()))
    if not ready:
        continue
    frame = os.read(tap, 65536)
    if frame[12:14] == b"\x08\x06":
        print("an ARP request went on the air")
    packet = ipv4_of(frame, 17)
    if packet is not None and packet[1] == "44.131.91.77":
        print("a datagram to an unlisted address leaves for %s, the device's own" %
              ("it" if mac_text(frame[0:6]) == link_address() else mac_text(frame[0:6])))
ip("link", "set", "radio0", "arp", "on")
run("--apply", "--device=radio0", "net.txt")

step("an entry that has no hardware address yet")
# A datagram to an address no entry has: the kernel makes an INCOMPLETE entry, with no address.
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sender.sendto(b"anyone?", ("44.131.91.77", 9))
sender.close()
wait_for(lambda: any(line.startswith("44.131.91.77 - ") for line in table()), "the INCOMPLETE entry")
run("--apply", "--prune", "--dry-run", "--device=radio0", "net.txt")

step("frames after the device is made again under --watch")
with open("watch.out", "w") as out, open("watch.err", "w") as err:
    watcher = subprocess.Popen([BATCH, "--apply", "--watch", "--device=radio0", "-"],
                               stdin=open("net.txt"), stdout=out, stderr=err)
try:
    wait_for(lambda: "unchanged" in open("watch.out").read(), "the first round")
    os.close(tap)
    # Said as its going, or, where a round met the device gone before the event came, as a wait.
    gone = ("radio0 went away; waiting for it\n", "waiting for radio0\n")
    wait_for(lambda: any(line in gone for line in open("watch.out")), "the device to go")
    tap = open_tap("radio0")
    whole = ["44.131.91.2 9c:60:37:2e:5a:58 PERMANENT proto 44",
             "44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44"]
    wait_for(lambda: link_address() == "8e:68:88:8d:90:00" and table() == whole,
             "the address and the entries")
    exchange_frames(tap)
    step("made again with no IPv4 address yet, under --watch")
    # A modem program's device comes up with an address of its own, and its IPv4 address later:
    # the device is the station it was at once.
    os.close(tap)
    wait_for(lambda: any(line in gone for line in open("watch.out")), "the device to go")
    tap = open_tap("radio0", None)
    wait_for(lambda: link_address() == "8e:68:88:8d:90:00" and table() == whole,
             "the address and the entries before the IPv4 address")
    ip("addr", "add", "44.131.91.3/24", "dev", "radio0")
    exchange_frames(tap)
    step("a watch's first round keeps the entries of others")
    watcher.terminate()
    print("watch exit", watcher.wait(timeout=WAIT))
    ip("link", "set", "radio0", "address", "02:00:00:00:00:01")
    add_others()
    before = others()
    with open("watch.out", "a") as out, open("watch.err", "a") as err:
        watcher = subprocess.Popen([BATCH, "--apply", "--watch", "--device=radio0", "-"],
                                   stdin=open("net.txt"), stdout=out, stderr=err)
    wait_for(lambda: link_address() == "8e:68:88:8d:90:00" and len(table()) == 2 + len(OTHERS) - 1,
             "the address and the entries")
    print("entries of others as they were:", others() == before)
    for entry in OTHERS:
        ip("neigh", "del", entry[0], "dev", "radio0")
    step("the address changed by hand, under --watch")
    ip("link", "set", "radio0", "address", "02:00:00:00:00:01")
    wait_for(lambda: link_address() == "8e:68:88:8d:90:00" and table() == whole,
             "the address and the entries back")
    show()
    step("an address added under --watch makes its line the device's")
    ip("addr", "del", "44.131.91.3/24", "dev", "radio0")
    ip("addr", "add", "44.131.91.9/24", "dev", "radio0")
    wait_for(lambda: link_address() == "96:62:2c:30:34:00" and len(table()) == 2,
             "K1ABC's address")
    show()
    step("SIGHUP with the list from standard input")
    watcher.send_signal(1)
    wait_for(lambda: "read the lists again" in open("watch.out").read(), "the lists read again")
    ip("neigh", "del", "44.131.91.2", "dev", "radio0")
    wait_for(lambda: len(table()) == 2, "the entry put back")
    show()
    step("an address removed under --watch: its line is a station's again")
    ip("addr", "add", "10.9.9.9/24", "dev", "radio0")
    ip("addr", "del", "44.131.91.9/24", "dev", "radio0")
    wait_for(lambda: len(table()) == 3, "K1ABC's entry")
    show()
finally:
    watcher.terminate()
    print("watch exit", watcher.wait(timeout=WAIT))
# How many rounds the events above make depends on how they fall together: only the lines
# that any timing gives.
for line in open("watch.out"):
    if line.startswith("read the lists"):
        print(line, end="")
print(open("watch.err").read(), end="")

#!/usr/bin/env python3
"""A modem program's restart under --watch: how soon the kernel takes frames for the own station
again. In a network namespace of its own (run it as `unshare --net --mount --pid --fork
--kill-child --mount-proc python3 remake_bench.py BATCH`, which tools/bench does), a TAP device is
made again twenty times as a modem program makes it: the device, a made-up hardware address, the
link up, and its IPv4 address a few milliseconds later, each through its own ioctl as a modem
program does. From then on an echo request from a listed station to the own station's address
is written into the device every 100 microseconds until the kernel answers one: the median time
from the link up, and from the IPv4 address, to that first answer. Once as the own station is
found from the IPv4 address, once with --station.
Usage: remake_bench.py BATCH-PROGRAM"""
import fcntl
import os
import random
import select
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

BATCH = sys.argv[1]
TUNSETIFF, IFF_TAP, IFF_NO_PI = 0x400454CA, 0x0002, 0x1000
SIOCSIFHWADDR, SIOCGIFFLAGS, SIOCSIFFLAGS = 0x8924, 0x8913, 0x8914
SIOCSIFADDR, SIOCSIFNETMASK = 0x8916, 0x891C
IFF_UP = 0x1
RESTARTS = 20
ADDRESS_DELAY = 0.003  # the modem program adds the IPv4 address this long after the link is up
OWN_IP, OWN_HW = "44.131.91.3", bytes.fromhex("8e68888d9000")  # G4XYZ port 3
PEER_IP, PEER_HW = "44.131.91.2", bytes.fromhex("9c60372e5a58")  # N0CALL-7 port 2
LIST = "N0CALL-7 2 44.131.91.2\nG4XYZ 3 44.131.91.3\nK1ABC 1 44.131.91.9\n"


def checksum(data):
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total >> 16) + (total & 0xFFFF)
    return ~(total + (total >> 16)) & 0xFFFF


def echo_request():
    echo = struct.pack("!BBHHH", 8, 0, 0, 0x4443, 1) + b"callsign"
    echo = echo[:2] + struct.pack("!H", checksum(echo)) + echo[4:]
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(echo), 1, 0, 64, 1, 0,
                         socket.inet_aton(PEER_IP), socket.inet_aton(OWN_IP))
    header = header[:10] + struct.pack("!H", checksum(header)) + header[12:]
    return OWN_HW + PEER_HW + b"\x08\x00" + header + echo


def is_reply(frame):
    return (len(frame) >= 35 and frame[12:14] == b"\x08\x00" and frame[23] == 1 and
            frame[30:34] == socket.inet_aton(PEER_IP) and frame[34] == 0)


def ifreq(name, payload=b""):
    return struct.pack("16s", name.encode()) + payload.ljust(24, b"\0")


def modem_start(control, name):
    """The device, a made-up address, the link up; returns the descriptor and the time it is up."""
    tap = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(tap, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TAP | IFF_NO_PI))
    made_up = bytes([0x02] + [random.randrange(256) for _ in range(5)])
    fcntl.ioctl(control, SIOCSIFHWADDR, ifreq(name, struct.pack("H", 1) + made_up))
    flags = struct.unpack("16sH", fcntl.ioctl(control, SIOCGIFFLAGS, ifreq(name))[:18])[1]
    fcntl.ioctl(control, SIOCSIFFLAGS, ifreq(name, struct.pack("H", flags | IFF_UP)))
    return tap, time.monotonic()


def add_ipv4(control, name):
    def address(text):
        return struct.pack("HH4s", socket.AF_INET, 0, socket.inet_aton(text))
    fcntl.ioctl(control, SIOCSIFADDR, ifreq(name, address(OWN_IP)))
    fcntl.ioctl(control, SIOCSIFNETMASK, ifreq(name, address("255.255.255.0")))
    return time.monotonic()


def first_answer(tap):
    request = echo_request()
    deadline = time.monotonic() + 2.0
    while time.monotonic() < deadline:
        try:
            os.write(tap, request)
        except OSError:
            pass
        ready, _, _ = select.select([tap], [], [], 0.0001)
        while ready:
            try:
                frame = os.read(tap, 65536)
            except BlockingIOError:
                break
            if is_reply(frame):
                return time.monotonic()
    raise SystemExit("no answer within 2 s")


def measure(extra):
    work = tempfile.mkdtemp()
    with open(os.path.join(work, "net.txt"), "w") as f:
        f.write(LIST)
    control = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    tap, _ = modem_start(control, "radio0")
    add_ipv4(control, "radio0")
    watcher = subprocess.Popen([BATCH, "--apply", "--watch", "--device=radio0", *extra,
                                os.path.join(work, "net.txt")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first_answer(tap)
    from_up, from_address = [], []
    for _ in range(RESTARTS):
        os.close(tap)
        time.sleep(0.05)  # the modem program's own restart
        tap, up = modem_start(control, "radio0")
        time.sleep(ADDRESS_DELAY)
        addressed = add_ipv4(control, "radio0")
        answered = first_answer(tap)
        from_up.append(answered - up)
        from_address.append(answered - addressed)
        time.sleep(0.05)
    watcher.terminate()
    watcher.wait()
    os.close(tap)
    return statistics.median(from_up) * 1000, statistics.median(from_address) * 1000


subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
for name, extra in (("the own station from its IPv4 address", []),
                    ("with --station", ["--station=G4XYZ 3"])):
    up, addressed = measure(extra)
    print("watch, a modem restart (%s): the first answer %.2f ms after the link is up, "
          "%.2f ms after its IPv4 address, %.0f ms later (median of %d; goal: at most 1 ms "
          "after the IPv4 address)" % (name, up, addressed, ADDRESS_DELAY * 1000, RESTARTS))

"""A net of three stations, end to end: each a network namespace (a, b, c, which net_test.sh
makes) with a TAP device that this test makes as a modem program does (a made-up hardware
address, the link up, then its IPv4 address), and whose frames it carries to the other
stations' devices, as the air does. The same list on all, a --watch on each. Every pair
exchanges datagrams with ARP on, and with ARP off on every station (then no ARP frame goes on
the air); a modem restart while datagrams flow loses them only while the modem is down and
coming back; a gateway's entry on a station stays through the watch's own changes of its
address. Each step prints what a person would check; net_test.sh compares it with the expected.
Usage: net_test.py BATCH-PROGRAM LIST"""
import ctypes
import fcntl
import json
import os
import random
import select
import socket
import struct
import subprocess
import sys
import threading
import time

BATCH, LIST = sys.argv[1], sys.argv[2]
TUNSETIFF, IFF_TAP, IFF_NO_PI = 0x400454CA, 0x0002, 0x1000
SIOCSIFHWADDR, SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8924, 0x8913, 0x8914, 0x1
CLONE_NEWNET = 0x40000000
WAIT = 5.0
STATIONS = {"a": "44.0.0.1", "b": "44.0.0.2", "c": "44.0.0.3"}
libc = ctypes.CDLL(None, use_errno=True)
home = os.open("/proc/self/ns/net", os.O_RDONLY)


def step(name):
    print("==", name, flush=True)


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit("waited %gs in vain for %s" % (WAIT, what))
        time.sleep(0.01)


class Inside:
    """This thread in a station's network namespace, for what it makes there."""

    def __init__(self, station):
        self.station = station

    def __enter__(self):
        descriptor = os.open("/run/netns/" + self.station, os.O_RDONLY)
        if libc.setns(descriptor, CLONE_NEWNET) != 0:
            raise SystemExit("setns: " + os.strerror(ctypes.get_errno()))
        os.close(descriptor)

    def __exit__(self, *_):
        libc.setns(home, CLONE_NEWNET)


def ip(station, *arguments):
    subprocess.run(["ip", "-n", station, *arguments], check=True)


def ip_json(station, *arguments):
    return json.loads(subprocess.run(["ip", "-n", station, "-j", "-N", *arguments], check=True,
                                     capture_output=True, text=True).stdout or "[]")


class Air:
    """Every frame a station's device sends reaches every other station's device."""

    def __init__(self):
        self.devices = {}
        self.lock = threading.Lock()
        self.arp_frames = 0
        threading.Thread(target=self.carry, daemon=True).start()

    def carry(self):
        while True:
            with self.lock:
                devices = dict(self.devices)
            ready, _, _ = select.select(list(devices.values()), [], [], 0.01)
            for descriptor in ready:
                try:
                    frame = os.read(descriptor, 65536)
                except OSError:
                    continue
                if frame[12:14] == b"\x08\x06":
                    self.arp_frames += 1
                for other in devices.values():
                    if other != descriptor:
                        try:
                            os.write(other, frame)
                        except OSError:
                            pass


air = Air()


def modem_start(station):
    """The modem program's start: its device, a made-up address, the link up, and a few
    milliseconds later its IPv4 address."""
    with Inside(station):
        tap = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
        fcntl.ioctl(tap, TUNSETIFF, struct.pack("16sH", b"radio0", IFF_TAP | IFF_NO_PI))
        control = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        name = struct.pack("16s", b"radio0")
        made_up = bytes([0x02] + [random.randrange(256) for _ in range(5)])
        fcntl.ioctl(control, SIOCSIFHWADDR, name + struct.pack("H", 1) + made_up + bytes(8))
        flags = struct.unpack("H", fcntl.ioctl(control, SIOCGIFFLAGS, name + bytes(24))[16:18])[0]
        fcntl.ioctl(control, SIOCSIFFLAGS, name + struct.pack("H", flags | IFF_UP) + bytes(22))
        control.close()
    with air.lock:
        air.devices[station] = tap
    time.sleep(0.003)
    ip(station, "addr", "add", STATIONS[station] + "/24", "dev", "radio0")


def modem_stop(station):
    with air.lock:
        os.close(air.devices.pop(station))


class Endpoints:
    """A UDP socket on each station that answers every datagram; exchange() sends one from a
    station to another and says whether the answer came."""

    def __init__(self):
        self.sockets = {}
        for station, address in STATIONS.items():
            with Inside(station):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                s.bind(("0.0.0.0", 7000))
            s.setblocking(False)
            self.sockets[station] = s
        self.answers = {}
        self.lock = threading.Lock()
        threading.Thread(target=self.answer, daemon=True).start()

    def answer(self):
        while True:
            ready, _, _ = select.select(list(self.sockets.values()), [], [], 0.01)
            for s in ready:
                try:
                    data, sender = s.recvfrom(2048)
                except OSError:
                    continue
                if data.startswith(b"ask "):
                    try:
                        s.sendto(b"answer " + data[4:], sender)
                    except OSError:
                        pass
                else:
                    with self.lock:
                        self.answers[data[7:]] = time.monotonic()

    def exchange(self, source, destination, number, timeout=1.0):
        token = b"%s-%s-%d" % (source.encode(), destination.encode(), number)
        try:
            self.sockets[source].sendto(b"ask " + token, (STATIONS[destination], 7000))
        except OSError:
            return False
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if token in self.answers:
                    return True
            time.sleep(0.001)
        return False


def every_pair_exchanges(endpoints, number):
    failed = [(s, d) for s in STATIONS for d in STATIONS
              if s != d and not endpoints.exchange(s, d, number)]
    print("every pair exchanges datagrams" if not failed else "no answer: %s" % failed,
          flush=True)


GATEWAY = ["44.0.0.254", "lladdr", "00:11:22:33:44:55", "dev", "radio0", "nud", "permanent"]


def gateway_there():
    return any(e["dst"] == "44.0.0.254" and e.get("lladdr") == "00:11:22:33:44:55" and
               "PERMANENT" in e["state"] for e in ip_json("a", "neigh", "show", "dev", "radio0"))


def station_whole(station):
    own = {"a": "9c:60:36:2c:58:58", "b": "8e:68:8a:8c:90:00", "c": "96:62:2e:30:34:00"}
    link = ip_json(station, "link", "show", "dev", "radio0")
    entries = [e for e in ip_json(station, "neigh", "show", "dev", "radio0")
               if e.get("protocol") == "44" and "PERMANENT" in e["state"]]
    return bool(link) and link[0]["address"] == own[station] and len(entries) == 2


for station in STATIONS:
    modem_start(station)
ip("a", "neigh", "replace", *GATEWAY)
watchers = {}
for station in STATIONS:
    out = open("watch-%s.out" % station, "w")
    watchers[station] = subprocess.Popen(
        ["ip", "netns", "exec", station, BATCH, "--apply", "--watch", "--device=radio0", LIST],
        stdout=out, stderr=subprocess.STDOUT)
try:
    step("ARP on")
    wait_for(lambda: all(station_whole(s) for s in STATIONS), "every station whole")
    endpoints = Endpoints()
    every_pair_exchanges(endpoints, 1)
    print("the gateway's entry stays:", gateway_there(), flush=True)

    step("ARP off on every station")
    for station in STATIONS:
        ip(station, "link", "set", "radio0", "arp", "off")
    ip("a", "neigh", "replace", *GATEWAY)  # the switch flushed the user's entry: the user's
    wait_for(lambda: all(station_whole(s) for s in STATIONS), "every station whole again")
    before = air.arp_frames
    every_pair_exchanges(endpoints, 2)
    print("ARP frames on the air:", air.arp_frames - before, flush=True)
    print("the gateway's entry stays:", gateway_there(), flush=True)
    for station in STATIONS:
        ip(station, "link", "set", "radio0", "arp", "on")
    ip("a", "neigh", "replace", *GATEWAY)
    wait_for(lambda: all(station_whole(s) for s in STATIONS), "every station whole again")

    step("a modem restart while datagrams flow")
    # Station a asks station b every 2 ms; b's modem restarts in the middle. Answers stop only
    # while b's device is gone and coming back.
    results = []
    stop = threading.Event()

    def ask():
        number = 1000
        while not stop.is_set():
            number += 1
            results.append((time.monotonic(), endpoints.exchange("a", "b", number, 0.3)))
            time.sleep(0.002)
    asker = threading.Thread(target=ask)
    asker.start()
    time.sleep(0.6)
    down = time.monotonic()
    modem_stop("b")
    time.sleep(0.05)
    modem_start("b")
    back = time.monotonic()
    wait_for(lambda: station_whole("b"), "station b whole again")
    time.sleep(0.5)
    stop.set()
    asker.join()
    # An exchange begun less than its 0.3 s before the restart may meet it.
    lost_before = sum(1 for at, answered in results if at < down - 0.3 and not answered)
    lost_after = sum(1 for at, answered in results if at > back + 0.1 and not answered)
    print("answers lost before the restart:", lost_before, flush=True)
    print("answers lost from 100 ms after the modem is back:", lost_after, flush=True)
    print("the gateway's entry stays:", gateway_there(), flush=True)
finally:
    for watcher in watchers.values():
        watcher.terminate()
    print("watch exits:", sorted(watcher.wait(timeout=WAIT) for watcher in watchers.values()))

#!/usr/bin/env bash
# The device's own address against the real kernel, in a network namespace of its own: the list
# line that gives one of the device's IPv4 addresses gives the device its station's address and
# no entry (none, two, --station, the broadcast, --dry-run, --delete, --export; another device's
# addresses are none of its own, a point-to-point address's local end is), an entry of ours for
# it is removed, the entries of others (a gateway's, another protocol's, extern_learn, NOARP,
# IPv6) that the address change flushes come back exactly, and frames read from and written into
# a TAP device whose descriptor the test holds leave and are taken with the right addresses (and
# an INCOMPLETE entry, with no address, is read as one), also after the device is made again
# under --watch, whose address changed by hand comes back, which made again before it has an
# IPv4 address is the station it was at once, whose IPv4 address added later makes its line the
# own one, and removed gives that line its entry again (own_address_test.py). Needs root
# (unshare); elsewhere it says so and is skipped, except under CI=true, where it fails.
# Usage: own_address_test.sh BATCH-PROGRAM
set -euo pipefail
batch=$1
here=$(realpath "$(dirname "$0")")

# shellcheck source=tests/test_support.sh
source "$here/test_support.sh"
require_network_namespace
require_apply_build "$batch"
make_shared_work "$batch"
cd "$work"

cat >net.txt <<'LIST'
N0CALL-7 2 44.131.91.2
G4XYZ    3 44.131.91.3
K1ABC    1 44.131.91.9
LIST
printf 'QST 1 44.131.91.255\nK1ABC 1 44.131.91.9\n' >qst.txt

# The test's processes die with the PID namespace, however its run ends.
unshare --net --mount --pid --fork --kill-child --mount-proc \
  python3 "$here/own_address_test.py" "$batch" >got.txt 2>&1 ||
  { cat got.txt; echo "the namespace's run failed" >&2; exit 1; }

cat >expected.txt <<'EXPECTED'
== no line is the device's
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 3 added, 0 replaced, 0 removed, 0 unchanged
radio0: 10.9.9.9 is in no line of the list; its address stays 02:56:ad:f2:40:33, and no station's frames reach it
link 02:56:ad:f2:40:33
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT proto 44
44.131.91.3 8e:68:88:8d:90:00 PERMANENT proto 44
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44
== its line gives the device its address, and no entry; the entries of others stay
radio0: own address 8e:68:88:8d:90:00 (G4XYZ port 3); 5 entries of others to put back
remove 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0 (dry run): 2 to add, 0 to replace, 1 to remove, 0 unchanged
radio0: own address 8e:68:88:8d:90:00 (G4XYZ port 3); 5 entries of others put back
remove 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 2 added, 0 replaced, 1 removed, 0 unchanged
link 8e:68:88:8d:90:00
44.131.1.1 00:11:22:33:44:55 PERMANENT proto -
44.131.1.2 00:11:22:33:44:56 PERMANENT proto 4
44.131.1.3 00:11:22:33:44:57 PERMANENT proto -
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT proto 44
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44
fe80::1 00:11:22:33:44:59 PERMANENT proto -
entries of others as they were: True
== again
radio0: 0 added, 0 replaced, 0 removed, 2 unchanged
== export
G4XYZ 3 10.9.9.9
N0CALL-7 2 44.131.91.2
G4XYZ 3 44.131.91.3
K1ABC 1 44.131.91.9
== dry run after a change by hand
radio0: own address 8e:68:88:8d:90:00 (G4XYZ port 3); 1 entry of others to put back
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0 (dry run): 2 to add, 0 to replace, 0 to remove, 0 unchanged
link 02:56:ad:f2:40:33
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto -
== delete leaves the address alone
remove 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 0 added, 0 replaced, 1 removed, 0 unchanged, 2 not there
link 02:56:ad:f2:40:33
== two stations
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 1 added, 0 replaced, 0 removed, 0 unchanged
net.txt:2: a second station with an address of radio0 (the first at net.txt:1); a device is one station
exit 1
link 02:56:ad:f2:40:33
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44
== --station
radio0: own address 96:62:2c:30:34:00 (K1ABC port 1)
remove 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 0 added, 0 replaced, 1 removed, 0 unchanged
link 96:62:2c:30:34:00
== the broadcast as the device's own
radio0: 0 added, 0 replaced, 0 removed, 0 unchanged
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 1 added, 0 replaced, 0 removed, 0 unchanged
qst.txt:1: QST is the broadcast, never radio0's own address
exit 1
link 96:62:2c:30:34:00
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44
== a point-to-point address: its local end is the device's, its peer a station
radio1: own address 9c:60:37:2e:5a:58 (N0CALL-7 port 2)
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio1: 2 added, 0 replaced, 0 removed, 0 unchanged
link 9c:60:37:2e:5a:58
44.131.91.3 8e:68:88:8d:90:00 PERMANENT proto 44
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44
== frames
radio0: own address 8e:68:88:8d:90:00 (G4XYZ port 3)
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 2 added, 0 replaced, 0 removed, 0 unchanged
a datagram to 44.131.91.2 leaves for 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
an echo request to 8e:68:88:8d:90:00 is answered, to 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
== a fully static link: ARP off
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 2 added, 0 replaced, 0 removed, 0 unchanged
a datagram to 44.131.91.2 leaves for 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
an echo request to 8e:68:88:8d:90:00 is answered, to 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
a datagram to an unlisted address leaves for it, the device's own
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 2 added, 0 replaced, 0 removed, 0 unchanged
== an entry that has no hardware address yet
radio0 (dry run): 0 to add, 0 to replace, 0 to remove, 2 unchanged
== frames after the device is made again under --watch
a datagram to 44.131.91.2 leaves for 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
an echo request to 8e:68:88:8d:90:00 is answered, to 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
== made again with no IPv4 address yet, under --watch
a datagram to 44.131.91.2 leaves for 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
an echo request to 8e:68:88:8d:90:00 is answered, to 9c:60:37:2e:5a:58 from 8e:68:88:8d:90:00
== a watch's first round keeps the entries of others
watch exit 0
entries of others as they were: True
== the address changed by hand, under --watch
link 8e:68:88:8d:90:00
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT proto 44
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44
== an address added under --watch makes its line the device's
link 96:62:2c:30:34:00
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT proto 44
44.131.91.3 8e:68:88:8d:90:00 PERMANENT proto 44
== SIGHUP with the list from standard input
link 96:62:2c:30:34:00
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT proto 44
44.131.91.3 8e:68:88:8d:90:00 PERMANENT proto 44
== an address removed under --watch: its line is a station's again
link 96:62:2c:30:34:00
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT proto 44
44.131.91.3 8e:68:88:8d:90:00 PERMANENT proto 44
44.131.91.9 96:62:2c:30:34:00 PERMANENT proto 44
watch exit 0
read the lists again: 3 stations
callsign-arp-batch: standard input is not read again; the list in force stays
radio0: 10.9.9.9 is in no line of the list; its address stays 96:62:2c:30:34:00, and no station's frames reach it
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "the own address was not kept as expected" >&2
  exit 1
fi
echo "the own address: every step as expected"

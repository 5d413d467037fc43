#!/usr/bin/env bash
# callsign-arp-batch --apply against the real kernel: in a network namespace of its own with a
# TAP device, a list is applied and the table read back with `ip -j -N neigh show`, an independent
# reader; applied again it changes nothing; a station's new port is one replace; --prune
# removes a stale station entry and leaves an Ethernet card's alone; --dry-run leaves the table
# as it was; --delete empties what the list put there; a missing device, a change refused
# for want of privilege, and one refused on its own (REFUSE-ONE-CHANGE, a library loaded before
# libnl, turns its acknowledgement into EINVAL), fail with their lines. Then the marks: what
# --apply makes carries neighbour protocol 44, --prune removes marked tactical names and
# leaves unmarked entries of no callsign shape, --export gives the list back and its apply
# changes nothing, an empty list with --prune is refused; a replace says the state it found;
# another device's entry is not this one's; a device with ARP off is refused; a TUN device, a
# list that is a FIFO, and standard streams closed (a report into /dev/null is a lost one); the
# lock held by a stranger (socat) is named so, and never connected to, and one whose holder
# cannot be seen is said so; --export leaves out what is not PERMANENT or no list line can give,
# and gives each entry once after an interrupted dump; another tool's marked entry is not
# pruned; a one-station list with --prune is a list; a lost report
# still lets all 10,000 changes be made; of two applies at once one is refused; and a device
# deleted during an apply is said in one line, each change made or counted as not made. Needs root (unshare --net); elsewhere it says
# so and is skipped, except under CI=true, where it fails.
# Usage: apply_test.sh BATCH-PROGRAM REFUSE-ONE-CHANGE
set -euo pipefail
batch=$1
refuse_one_change=$2

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace
require_apply_build "$batch"

# The program runs as an unprivileged user too.
make_shared_work "$batch"
export BATCH=$batch WORK=$work REFUSE_ONE_CHANGE=$refuse_one_change
cd "$work"

cat >net.txt <<'LIST'
N0CALL-7 2 44.131.91.2
G4XYZ    3 44.131.91.3
K1ABC    1 44.131.91.9
LIST
sed 's/^G4XYZ    3/G4XYZ    4/' net.txt >moved.txt
cat >tactical.txt <<'LIST'
BBS      1 44.131.91.10
NODE1    2 44.131.91.11
N0CALL-7 2 44.131.91.2
LIST

run_in_namespaces '
  cd "$WORK"
  ip tuntap add dev radio0 mode tap
  ip link set radio0 up
  table() {
    ip -j -N neigh show dev radio0 | python3 -c "
import json, sys
for e in json.load(sys.stdin):
    print(e[\"dst\"], e.get(\"lladdr\", \"-\"), \" \".join(e.get(\"state\", [])))
" | sort
  }
  step() { echo "== $*"; }
  entries_made() { [ "$(ip neigh show dev radio0 | head -n "$1" | wc -l)" -ge "$1" ]; }

  step apply;          "$BATCH" --apply --device=radio0 net.txt; table
  step again;          "$BATCH" --apply -D radio0 net.txt; table
  step moved;          "$BATCH" --apply -D radio0 moved.txt
  # A card of the Ethernet and a station the list no longer has, both PERMANENT, and an entry
  # of a station that is only STALE.
  ip neigh replace 44.131.91.50 lladdr 00:11:22:33:44:55 dev radio0 nud permanent
  ip neigh replace 44.131.91.51 lladdr 9c:60:37:2e:5a:5a dev radio0 nud permanent
  ip neigh replace 44.131.91.52 lladdr 8e:68:89:8c:92:02 dev radio0 nud stale
  table >before.txt
  step dry run;        "$BATCH" --apply --prune --dry-run -D radio0 net.txt
  table >after.txt
  cmp before.txt after.txt && echo "the dry run changed nothing"
  step prune;          "$BATCH" --apply --prune -D radio0 net.txt; table
  step delete;         "$BATCH" --apply --delete -D radio0 net.txt; table
  step delete again;   "$BATCH" --apply --delete -D radio0 net.txt
  step no device;      "$BATCH" --apply -D radio9 net.txt 2>&1 || echo "exit $?"
  step no hardware addresses; "$BATCH" --apply -D lo net.txt 2>&1 || echo "exit $?"
  step no privilege
  setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all \
    "$BATCH" --apply -D radio0 net.txt 2>&1 || echo "exit $?"
  step dry run without privilege
  setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all \
    "$BATCH" --apply --dry-run -D radio0 net.txt 2>&1 || echo "exit $?"
  step one change refused
  LD_PRELOAD=$REFUSE_ONE_CHANGE REFUSE_CHANGE=2 "$BATCH" --apply -D radio0 net.txt 2>&1 ||
    echo "exit $?"

  # The entries of others that an address change flushed, which the kernel will not take back:
  # each is said, and the line counts those that went back, none.
  step entries of others refused back
  ip tuntap add dev radio5 mode tap
  ip link set radio5 up address 02:56:ad:f2:40:33
  ip addr add 44.131.91.3/24 dev radio5
  ip neigh replace 44.131.1.1 lladdr 00:11:22:33:44:55 dev radio5 nud permanent
  ip -6 neigh replace fe80::1 lladdr 00:11:22:33:44:59 dev radio5 nud permanent
  LD_PRELOAD=$REFUSE_ONE_CHANGE REFUSE_CHANGE=every "$BATCH" --apply -D radio5 net.txt \
    >refused.out 2>refused.err || echo "exit $?"
  cat refused.out refused.err
  ip link del radio5

  # A refusal that the table read again shows as done (another made the same change) is none.
  step change refused, but made
  LD_PRELOAD=$REFUSE_ONE_CHANGE FALSE_REFUSAL=1 "$BATCH" --apply -D radio0 net.txt 2>&1 ||
    echo "exit $?"

  # A dump that the table changed during is read again; one that never settles is an error.
  step dump interrupted once
  LD_PRELOAD=$REFUSE_ONE_CHANGE INTERRUPT_DUMPS=1 "$BATCH" --apply -D radio0 net.txt 2>&1 ||
    echo "exit $?"
  # ... and what the first reading found is not kept beside what the second found: one removal,
  # and an entry deleted between the two readings (the change that interrupted the first) is
  # made again.
  ip neigh replace 44.131.91.60 lladdr 96:62:2c:30:34:00 dev radio0 nud permanent
  LD_PRELOAD=$REFUSE_ONE_CHANGE INTERRUPT_DUMPS=1 RIVAL_DELETE=44.131.91.2 \
    "$BATCH" --apply --prune -D radio0 net.txt 2>&1 || echo "exit $?"
  step dump interrupted always
  LD_PRELOAD=$REFUSE_ONE_CHANGE INTERRUPT_DUMPS=99 "$BATCH" --apply -D radio0 net.txt 2>&1 ||
    echo "exit $?"
  # A lock the system will not give is an error, not a lock taken.
  step lock refused by the system
  LD_PRELOAD=$REFUSE_ONE_CHANGE REFUSE_LOCK=1 "$BATCH" --apply -D radio0 net.txt 2>&1 ||
    echo "exit $?"
  # Held by a process whose descriptors an unprivileged user may not look at: no holder named.
  step lock held by a process not to be seen
  python3 -c "
import socket, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(\"\\0callsign-arp/radio0\")
print(\"bound\", flush=True)
time.sleep(60)
" >holder.out &
  holder=$!
  until_true "the holder" said bound holder.out
  setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all \
    "$BATCH" --apply -D radio0 net.txt 2>&1 || echo "exit $?"
  stop "$holder" || true

  # What --apply makes carries its mark, and --prune removes what carries it whatever its name;
  # by hand, only PERMANENT entries of callsign-shaped stations.
  ip neigh flush dev radio0 nud all
  ip neigh replace 44.131.91.50 lladdr 00:11:22:33:44:55 dev radio0 nud permanent
  ip neigh replace 44.131.91.53 lladdr 82:84:34:38:3c:40 dev radio0 nud permanent
  # A station only STALE, ours with a blank inside its callsign (no list line can give it),
  # and one another tool marked as its own.
  ip neigh replace 44.131.91.54 lladdr 96:62:2c:30:34:00 dev radio0 nud stale
  ip neigh replace 44.131.91.55 lladdr 9c:60:00:2c:30:34 dev radio0 nud permanent proto 44
  ip neigh replace 44.131.91.56 lladdr 02:00:00:00:00:09 dev radio0 nud permanent proto 99
  # And one of ours whose address is of no station: removed by --prune, with no station named.
  ip neigh replace 44.131.91.57 lladdr 02:00:00:00:00:0a dev radio0 nud permanent proto 44
  step marked;         "$BATCH" --apply -D radio0 tactical.txt
  ip -j -N neigh show dev radio0 | python3 -c "
import json, sys
for e in sorted(json.load(sys.stdin), key=lambda e: e[\"dst\"]):
    print(e[\"dst\"], \"proto\", e.get(\"protocol\", \"none\"))
"
  step export;         "$BATCH" --export -D radio0 | tee exported.txt
  # A dump read again after an interrupted one has each entry once.
  LD_PRELOAD=$REFUSE_ONE_CHANGE INTERRUPT_DUMPS=1 "$BATCH" --export -D radio0 |
    cmp - exported.txt && echo "the same after an interrupted dump"
  step export applied; "$BATCH" --apply -D radio0 exported.txt
  step tactical pruned; "$BATCH" --apply --prune -D radio0 net.txt; table
  step empty list with prune
  "$BATCH" --apply --prune -D radio0 - </dev/null 2>&1 || echo "exit $?"
  table
  step one station with prune
  head -n 1 net.txt | "$BATCH" --apply --prune --dry-run -D radio0 - 2>&1 || echo "exit $?"

  # A replace says the state it found, and an entry that holds the station address but is only
  # STALE is made PERMANENT.
  ip neigh flush dev radio0 nud all
  ip neigh replace 44.131.91.2 lladdr 02:00:00:00:00:01 dev radio0 nud stale
  ip neigh replace 44.131.91.3 lladdr 02:00:00:00:00:02 dev radio0 nud reachable
  ip neigh replace 44.131.91.9 lladdr 96:62:2c:30:34:00 dev radio0 nud stale
  step states;         "$BATCH" --apply --dry-run -D radio0 net.txt

  # An entry of another device for the same address is not one of this device.
  ip tuntap add dev radio1 mode tap
  ip link set radio1 up
  ip neigh flush dev radio0 nud all
  ip neigh replace 44.131.91.2 lladdr 9c:60:37:2e:5a:58 dev radio1 nud permanent
  step another device; "$BATCH" --apply --dry-run -D radio0 net.txt

  # A fully static link, with ARP off, holds the entries like any other.
  step arp off
  ip tuntap add dev d0 mode tap
  ip link set d0 arp off
  "$BATCH" --apply -D d0 net.txt 2>&1 || echo "exit $?"

  # A lost report: every change is still made, then the loss is said.
  step report lost
  python3 -c "
for i in range(10000):
    print(\"N0CALL-7 2 44.0.%d.%d\" % (i // 250, 1 + i % 250))
" >many.txt
  ip neigh flush dev radio0 nud all
  { "$BATCH" --apply -D radio0 many.txt 2>lost.err || echo "exit $?" >lost.status; } |
    head -n 1
  cat lost.status lost.err
  echo "$(ip neigh show dev radio0 | grep -c PERMANENT) entries"

  # Two at once: one is refused, and the table holds the list of the other.
  step two at once
  ip neigh flush dev radio0 nud all
  python3 -c "
for i in range(30000):
    print(\"G4XYZ 3 44.1.%d.%d\" % (i // 250, 1 + i % 250))
" >first.txt
  "$BATCH" --apply --prune -D radio0 first.txt >first.out 2>&1 &
  first=$!
  until_true "two entries made" entries_made 2
  "$BATCH" --apply --prune -D radio0 many.txt 2>&1 | sed "s/(process [0-9]*)/(process N)/" ||
    true
  finish "$first"
  tail -n 1 first.out
  echo "$(ip neigh show dev radio0 | grep -c "44\.1\.") of the first list"

  # The device deleted during an apply: one line for all that was left.
  step device gone
  ip neigh flush dev radio0 nud all
  python3 -c "
for i in range(60000):
    print(\"K1ABC 1 44.2.%d.%d\" % (i // 250, 1 + i % 250))
" >gone.txt
  "$BATCH" --apply -D radio0 gone.txt >gone.out 2>gone.err &
  applying=$!
  until_true "two entries made" entries_made 2
  ip link del radio0
  finish "$applying" || echo "exit $?"
  wc -l <gone.err
  sed "s/; [0-9]* changes not made/; N changes not made/" gone.err
  # Each change is said as made or counted as not made.
  echo "$(($(grep -c "^add " gone.out) + $(sed -n "s/.*; \([0-9]*\) changes not made/\1/p" gone.err))) changes in all"
' >got.txt 2>&1 || { cat got.txt; echo "the namespace's run failed" >&2; exit 1; }

cat >expected.txt <<'EXPECTED'
== apply
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 3 added, 0 replaced, 0 removed, 0 unchanged
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
44.131.91.3 8e:68:88:8d:90:00 PERMANENT
44.131.91.9 96:62:2c:30:34:00 PERMANENT
== again
radio0: 0 added, 0 replaced, 0 removed, 3 unchanged
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
44.131.91.3 8e:68:88:8d:90:00 PERMANENT
44.131.91.9 96:62:2c:30:34:00 PERMANENT
== moved
replace 44.131.91.3 8e:68:89:8d:90:00 (was 8e:68:88:8d:90:00) G4XYZ port 4
radio0: 0 added, 1 replaced, 0 removed, 2 unchanged
== dry run
replace 44.131.91.3 8e:68:88:8d:90:00 (was 8e:68:89:8d:90:00) G4XYZ port 3
remove 44.131.91.51 9c:60:37:2e:5a:5a N0CALL-15 port 2
radio0 (dry run): 0 to add, 1 to replace, 1 to remove, 2 unchanged
the dry run changed nothing
== prune
replace 44.131.91.3 8e:68:88:8d:90:00 (was 8e:68:89:8d:90:00) G4XYZ port 3
remove 44.131.91.51 9c:60:37:2e:5a:5a N0CALL-15 port 2
radio0: 0 added, 1 replaced, 1 removed, 2 unchanged
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
44.131.91.3 8e:68:88:8d:90:00 PERMANENT
44.131.91.50 00:11:22:33:44:55 PERMANENT
44.131.91.52 8e:68:89:8c:92:02 STALE
44.131.91.9 96:62:2c:30:34:00 PERMANENT
== delete
remove 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
remove 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
remove 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 0 added, 0 replaced, 3 removed, 0 unchanged, 0 not there
44.131.91.50 00:11:22:33:44:55 PERMANENT
44.131.91.52 8e:68:89:8c:92:02 STALE
== delete again
radio0: 0 added, 0 replaced, 0 removed, 0 unchanged, 3 not there
== no device
callsign-arp-batch: radio9: no such network device
exit 1
== no hardware addresses
callsign-arp-batch: lo cannot hold these entries (a loopback device)
exit 1
== no privilege
callsign-arp-batch: cannot change the neighbour table of radio0: Operation not permitted (run as root)
radio0: 0 added, 0 replaced, 0 removed, 0 unchanged, 3 failed
exit 1
== dry run without privilege
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0 (dry run): 3 to add, 0 to replace, 0 to remove, 0 unchanged
== one change refused
callsign-arp-batch: cannot add 44.131.91.3 on radio0: Invalid input data or parameter
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0: 2 added, 0 replaced, 0 removed, 0 unchanged, 1 failed
exit 1
== entries of others refused back
exit 1
radio5: own address 8e:68:88:8d:90:00 (G4XYZ port 3)
radio5: 0 added, 0 replaced, 0 removed, 0 unchanged, 2 failed
callsign-arp-batch: cannot put back 44.131.1.1 on radio5: Invalid input data or parameter
callsign-arp-batch: cannot put back fe80::1 on radio5: Invalid input data or parameter
callsign-arp-batch: cannot add 44.131.91.2 on radio5: Invalid input data or parameter
callsign-arp-batch: cannot add 44.131.91.9 on radio5: Invalid input data or parameter
== change refused, but made
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
radio0: 1 added, 0 replaced, 0 removed, 2 unchanged
== dump interrupted once
radio0: 0 added, 0 replaced, 0 removed, 3 unchanged
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
remove 44.131.91.60 96:62:2c:30:34:00 K1ABC port 1
radio0: 1 added, 0 replaced, 1 removed, 2 unchanged
== dump interrupted always
callsign-arp-batch: radio0: the table kept changing while it was read
exit 1
== lock refused by the system
callsign-arp-batch: radio0: cannot lock the device's table: Cannot allocate memory
exit 1
== lock held by a process not to be seen
callsign-arp-batch: the lock @callsign-arp/radio0 is held by another process
exit 1
== marked
add 44.131.91.10 84:84:74:00:00:00 BBS port 1
add 44.131.91.11 9c:9e:39:3c:08:00 NODE1 port 2
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
radio0: 3 added, 0 replaced, 0 removed, 0 unchanged
44.131.91.10 proto 44
44.131.91.11 proto 44
44.131.91.2 proto 44
44.131.91.50 proto none
44.131.91.53 proto none
44.131.91.54 proto none
44.131.91.55 proto 44
44.131.91.56 proto 99
44.131.91.57 proto 44
== export
N0CALL-7 2 44.131.91.2
BBS 1 44.131.91.10
NODE1 2 44.131.91.11
the same after an interrupted dump
== export applied
radio0: 0 added, 0 replaced, 0 removed, 3 unchanged
== tactical pruned
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
remove 44.131.91.10 84:84:74:00:00:00 BBS port 1
remove 44.131.91.11 9c:9e:39:3c:08:00 NODE1 port 2
remove 44.131.91.55 9c:60:00:2c:30:34 N0 ABC port 1
remove 44.131.91.57 02:00:00:00:00:0a
radio0: 2 added, 0 replaced, 4 removed, 1 unchanged
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
44.131.91.3 8e:68:88:8d:90:00 PERMANENT
44.131.91.50 00:11:22:33:44:55 PERMANENT
44.131.91.53 82:84:34:38:3c:40 PERMANENT
44.131.91.54 96:62:2c:30:34:00 STALE
44.131.91.56 02:00:00:00:00:09 PERMANENT
44.131.91.9 96:62:2c:30:34:00 PERMANENT
== empty list with prune
callsign-arp-batch: radio0: the list is empty; --prune would remove every station entry
exit 1
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
44.131.91.3 8e:68:88:8d:90:00 PERMANENT
44.131.91.50 00:11:22:33:44:55 PERMANENT
44.131.91.53 82:84:34:38:3c:40 PERMANENT
44.131.91.54 96:62:2c:30:34:00 STALE
44.131.91.56 02:00:00:00:00:09 PERMANENT
44.131.91.9 96:62:2c:30:34:00 PERMANENT
== one station with prune
remove 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
remove 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0 (dry run): 0 to add, 0 to replace, 2 to remove, 1 unchanged
== states
replace 44.131.91.2 9c:60:37:2e:5a:58 (was 02:00:00:00:00:01 STALE) N0CALL-7 port 2
replace 44.131.91.3 8e:68:88:8d:90:00 (was 02:00:00:00:00:02 REACHABLE) G4XYZ port 3
replace 44.131.91.9 96:62:2c:30:34:00 (was 96:62:2c:30:34:00 STALE) K1ABC port 1
radio0 (dry run): 0 to add, 3 to replace, 0 to remove, 0 unchanged
== another device
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
radio0 (dry run): 3 to add, 0 to replace, 0 to remove, 0 unchanged
== arp off
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
d0: 3 added, 0 replaced, 0 removed, 0 unchanged
== report lost
add 44.0.0.1 9c:60:37:2e:5a:58 N0CALL-7 port 2
exit 1
callsign-arp-batch: write error: Broken pipe
10000 entries
== two at once
callsign-arp-batch: radio0 is being changed by another callsign-arp-batch (process N)
radio0: 30000 added, 0 replaced, 0 removed, 0 unchanged
30000 of the first list
== device gone
exit 1
1
callsign-arp-batch: radio0 went away; N changes not made
60000 changes in all
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "--apply did not do what was expected" >&2
  exit 1
fi
echo "--apply: every step as expected"

#!/usr/bin/env bash
# What stops or fools a keeper, tried on --apply (--watch) against the real kernel, in a network
# namespace of its own: a table of attacks, each ending with the table equal to the list and the
# watch still running, or with the exit the documentation gives. ARP switched off and on (each
# flushes the table), the device made unusable (made again as a TUN device), a hand edit during a round that has a failure, a
# removal of an entry another process removed first (both races made deterministic by
# REFUSE-CHANGES, which refuses a change and deletes an entry as a rival at a given change), a
# report pipe that nobody reads, a list that became a FIFO, the standard streams closed, output
# to a full device (exit 1 at the end), events the kernel dropped while the watch was stopped
# (the table read again), and the lock's name held by a stranger. Every process the test starts, the test ends. Needs root
# (unshare); elsewhere it says so and is skipped, except under CI=true, where it fails.
# Usage: watch_attacks_test.sh BATCH-PROGRAM REFUSE-CHANGES
set -euo pipefail
batch=$1
refuse_changes=$(realpath "$2")

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace
require_apply_build "$batch"
make_shared_work "$batch"
export BATCH=$batch WORK=$work REFUSE_CHANGES=$refuse_changes
cd "$work"
cat >net.txt <<'LIST'
N0CALL-7 2 44.131.91.2
G4XYZ    3 44.131.91.3
BBS      1 44.131.91.10
LIST

run_in_namespaces '
  cd "$WORK"
  table() {
    ip -j -N neigh show dev radio0 2>/dev/null | python3 -c "
import json, sys
for e in json.load(sys.stdin):
    print(e[\"dst\"], e.get(\"lladdr\", \"-\"), \" \".join(e.get(\"state\", [])))
" | sort
  }
  full="44.131.91.10 84:84:74:00:00:00 PERMANENT
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
44.131.91.3 8e:68:88:8d:90:00 PERMANENT"
  whole() { [ "$(table)" = "$full" ]; }
  step() { echo "== $*"; }
  made() { ip tuntap add dev radio0 mode "${1:-tap}"; ip link set radio0 up; }
  made

  "$BATCH" --apply --watch --device=radio0 net.txt >watch.out 2>watch.err &
  watcher=$!
  until_true "the first round" whole

  step ARP off, then on
  # Each switch flushes the device'"'"'s table: the entries come back, with ARP off as with it on.
  ip link set radio0 arp off
  until_true "the entries back with ARP off" whole
  ip link set radio0 arp on
  until_true "the entries back" whole
  running "$watcher" && echo "still keeping"

  step made again as a TUN device, then as a TAP device
  until_true "the watch idle" idle "$watcher"
  ip link del radio0
  made tun
  until_true "the wait" said "radio0 cannot hold these entries (no six-byte hardware addresses); waiting"
  ip link del radio0
  made
  until_true "the entries back" whole
  running "$watcher" && echo "still keeping"
  grep -c "cannot hold these entries" watch.out
  # A device that cannot hold them is waited for, said in the report alone: no error.
  grep -c "cannot hold these entries" watch.err || true

  step the report pipe never read
  stop "$watcher"
  python3 -c "
for i in range(4000):
    print(\"G4XYZ 3 44.1.%d.%d\" % (i // 250, 1 + i % 250))
" >big.txt
  mkfifo report
  exec 7<>report  # held open, never read: the pipe fills at 64 KiB
  "$BATCH" --apply --watch --device=radio0 big.txt >report 2>big.err &
  watcher=$!
  entries() { [ "$(ip neigh show dev radio0 | grep -c "^44\.1\..* PERMANENT")" -eq "$1" ]; }
  until_true "4000 entries" entries 4000
  ip link del radio0
  made
  until_true "4000 entries again" entries 4000
  stop "$watcher" || echo "exit $?"
  sed "s/[0-9][0-9]* report lines lost/N report lines lost/" big.err
  exec 7>&-

  step a hand edit during a round with a failure
  ip link del radio0
  made
  ip neigh replace 44.131.91.2 lladdr 9c:60:37:2e:5a:58 dev radio0 nud permanent
  ip neigh replace 44.131.91.3 lladdr 8e:68:88:8d:90:00 dev radio0 nud permanent
  # The first change (BBS added) is refused, and as it goes out a rival deletes N0CALL-7.
  LD_PRELOAD=$REFUSE_CHANGES REFUSE_CHANGE=1 RIVAL_AT=1 RIVAL_DELETE=44.131.91.2 \
    "$BATCH" --apply --watch --device=radio0 net.txt >race.out 2>race.err &
  watcher=$!
  until_true "the entries back" whole
  stop "$watcher"
  cat race.out race.err

  step a removal of an entry another removed first
  ip neigh replace 44.131.91.50 lladdr 9c:60:37:2e:5a:5a dev radio0 nud permanent
  ip neigh replace 44.131.91.51 lladdr 96:62:2c:30:34:00 dev radio0 nud permanent
  LD_PRELOAD=$REFUSE_CHANGES RIVAL_AT=1 RIVAL_DELETE=44.131.91.50 \
    "$BATCH" --apply --prune --device=radio0 net.txt 2>&1 || echo "exit $?"
  whole && echo "the table is the list"

  step a list that became a FIFO
  "$BATCH" --apply --watch --device=radio0 net.txt >fifo.out 2>fifo.err &
  watcher=$!
  until_true "the first round" said "unchanged" fifo.out
  pause "$watcher"  # the change and the signal come together: the signal reads the list
  mv net.txt good.txt
  mkfifo net.txt
  kill -HUP "$watcher"
  kill -CONT "$watcher"
  until_true "the refusal" said "the lists in force stay" fifo.err
  ip neigh del 44.131.91.2 dev radio0
  until_true "the entry back" whole
  stop "$watcher" && echo "exit 0"
  cat fifo.err
  "$BATCH" --apply --device=radio0 net.txt 2>&1 || echo "exit $?"
  rm net.txt
  mv good.txt net.txt

  step standard streams closed
  "$BATCH" --apply --dry-run --device=radio0 net.txt >&- 2>closed.err || echo "exit $?"
  cat closed.err
  "$BATCH" --apply --watch --device=radio0 net.txt >&- 2>closed.err &
  watcher=$!
  ip neigh del 44.131.91.2 dev radio0
  until_true "the entry back" whole
  stop "$watcher" || echo "exit $?"
  cat closed.err
  # All three closed: each is /dev/null for as long as it runs, never one of its sockets.
  "$BATCH" --apply --watch --device=radio0 net.txt <&- >&- 2>&- &
  watcher=$!
  ip neigh del 44.131.91.2 dev radio0
  until_true "the entry back" whole
  for descriptor in 0 1 2; do readlink "/proc/$watcher/fd/$descriptor"; done
  stop "$watcher" || echo "exit $?"
  ip neigh del 44.131.91.2 dev radio0
  "$BATCH" --apply --device=radio0 net.txt <&- >&- 2>&- || echo "exit $?"
  whole && echo "the table is the list"

  step output to a full device
  # The report is lost, the table still kept; the loss is said at the end, and is a failure.
  "$BATCH" --apply --watch --device=radio0 net.txt >/dev/full 2>full.err &
  watcher=$!
  ip neigh del 44.131.91.2 dev radio0
  until_true "the entry back" whole
  until_true "the watch idle" idle "$watcher"
  stop "$watcher" || echo "exit $?"
  cat full.err

  step events lost
  # While the watch is stopped, another device takes so many entries that the kernel drops
  # events, the one of an entry deleted here among them: the table is read again for it.
  "$BATCH" --apply --watch --device=radio0 net.txt >lost.out 2>lost.err &
  watcher=$!
  until_true "the watch idle" idle "$watcher"
  ip tuntap add dev other0 mode tap
  ip link set other0 up
  python3 -c "
for i in range(60000):
    print(\"neigh replace 10.%d.%d.%d lladdr 02:00:00:00:00:01 dev other0 nud permanent\" %
          (i >> 16, (i >> 8) & 255, i & 255))
" >flood.batch
  pause "$watcher"
  ip -batch flood.batch
  ip neigh del 44.131.91.2 dev radio0
  kill -CONT "$watcher"
  until_true "the entry back" whole
  until_true "the watch idle" idle "$watcher"
  stop "$watcher" || echo "exit $?"
  cat lost.out lost.err
  ip link del other0

  step memory gone while events are read
  # Reading again cannot mend it: the watch ends, where taking it for dropped events would
  # read for ever.
  LD_PRELOAD=$REFUSE_CHANGES EVENTS_NOMEM=1 \
    "$BATCH" --apply --watch --device=radio0 net.txt >nomem.out 2>nomem.err &
  watcher=$!
  until_true "the first round" said "unchanged" nomem.out
  ip neigh del 44.131.91.2 dev radio0
  finish "$watcher" || echo "exit $?"
  cat nomem.err
  "$BATCH" --apply --device=radio0 net.txt >/dev/null

  step the lock held by a stranger
  mkfifo stranger.in  # the stranger waits on it until told to look for a connection
  python3 -c "
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(\"\\0callsign-arp/radio0\")
s.listen(1)
s.setblocking(False)
print(\"listening\", flush=True)
sys.stdin.readline()
try:
    s.accept()
    print(\"someone connected\")
except BlockingIOError:
    print(\"nobody connected\")
" <stranger.in >stranger.out &
  stranger=$!
  exec 8>stranger.in
  until_true "the stranger" said listening stranger.out
  "$BATCH" --apply --device=radio0 net.txt 2>&1 | sed "s/process [0-9]*/process N/" || true
  # A service with ProcSubset=pid has no /proc/net: the holder is found all the same.
  unshare --mount sh -c "mount -t proc -o subset=pid proc /proc && test ! -e /proc/net &&
    \"\$BATCH\" --apply --device=radio0 net.txt" 2>&1 | sed "s/process [0-9]*/process N/" || true
  echo >&8
  exec 8>&-
  wait "$stranger"
  sed 1d stranger.out
' >got.txt 2>&1 || { cat got.txt; echo "the namespace's run failed" >&2; exit 1; }

cat >expected.txt <<'EXPECTED'
== ARP off, then on
still keeping
== made again as a TUN device, then as a TAP device
still keeping
1
0
== the report pipe never read
exit 1
callsign-arp-batch: N report lines lost
== a hand edit during a round with a failure
radio0: 0 added, 0 replaced, 0 removed, 2 unchanged, 1 failed
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.10 84:84:74:00:00:00 BBS port 1
radio0: 2 added, 0 replaced, 0 removed, 1 unchanged
callsign-arp-batch: cannot add 44.131.91.10 on radio0: Invalid input data or parameter
== a removal of an entry another removed first
remove 44.131.91.50 9c:60:37:2e:5a:5a N0CALL-15 port 2
remove 44.131.91.51 96:62:2c:30:34:00 K1ABC port 1
radio0: 0 added, 0 replaced, 2 removed, 3 unchanged
the table is the list
== a list that became a FIFO
exit 0
callsign-arp-batch: net.txt: not a regular file
callsign-arp-batch: the lists in force stay
callsign-arp-batch: net.txt: not a regular file
exit 1
== standard streams closed
exit 1
callsign-arp-batch: write error: Bad file descriptor
exit 1
callsign-arp-batch: write error: Bad file descriptor
/dev/null
/dev/null
/dev/null
exit 1
exit 1
the table is the list
== output to a full device
exit 1
callsign-arp-batch: write error: No space left on device
== events lost
radio0: 0 added, 0 replaced, 0 removed, 3 unchanged
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
radio0: 1 added, 0 replaced, 0 removed, 2 unchanged
== memory gone while events are read
exit 1
callsign-arp-batch: cannot read the neighbour tables' events: Out of memory
== the lock held by a stranger
callsign-arp-batch: the lock @callsign-arp/radio0 is held by process N (python3)
callsign-arp-batch: the lock @callsign-arp/radio0 is held by process N (python3)
nobody connected
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "an attack on the keeper was not met as expected" >&2
  exit 1
fi
echo "the keeper: every attack met as expected"

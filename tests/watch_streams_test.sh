#!/usr/bin/env bash
# What no stream, peer or driver may do to a keeper, tried on --apply --watch against the real
# kernel, in a network namespace of its own: a standard error that nobody reads (the watch goes
# on keeping, and SIGTERM ends it) or that is read late (every line reaches it), a reader that
# starts late (every line reaches it) or falls far behind (the loss said in the report, the
# table kept), a round of 100,000 changes stopped
# by SIGTERM within a second, a service manager's notify socket that is never read, and a driver
# that refuses every address change (said once, the entries kept, no round without an event).
# Every process the test starts, the test ends. Needs root (unshare); elsewhere it says so and
# is skipped, except under CI=true, where it fails.
# Usage: watch_streams_test.sh BATCH-PROGRAM
set -euo pipefail
batch=$1

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace
require_apply_build "$batch"
make_shared_work "$batch"
export BATCH=$batch WORK=$work
cd "$work"
cat >net.txt <<'LIST'
N0CALL-7 2 44.131.91.2
G4XYZ    3 44.131.91.3
BBS      1 44.131.91.10
LIST
# count_list COUNT: a list of COUNT stations.
count_list() {
  python3 -c "
import sys
for i in range(int(sys.argv[1])):
    print(\"G4XYZ 3 44.%d.%d.%d\" % (1 + (i >> 16), (i >> 8) & 255, i & 255))
" "$1"
}
count_list 10000 >ten-thousand.txt
count_list 100000 >hundred-thousand.txt

run_in_namespaces '
  cd "$WORK"
  step() { echo "== $*"; }
  made() { ip link del radio0 2>/dev/null || true; ip tuntap add dev radio0 mode tap; ip link set radio0 up; }
  entries() { [ "$(ip neigh show dev radio0 nud permanent | wc -l)" -ge "$1" ]; }
  whole() { entries 3 && ip neigh show dev radio0 | grep -q "^44.131.91.2 "; }
  milliseconds() { echo $(( $(date +%s%N) / 1000000 )); }
  # bounded BYTES: standard input to standard output as it comes, BYTES at most.
  bounded() {
    python3 -c "
import os, sys
left = int(sys.argv[1])
while left > 0:
    data = os.read(0, min(left, 65536))
    if not data:
        break
    os.write(1, data)
    left -= len(data)
" "$1"
  }

  step a standard error nobody reads
  made
  mkfifo errors
  exec 7<>errors  # held open, never read: the pipe fills at 64 KiB
  "$BATCH" --apply --watch --device=radio0 net.txt >keep.out 2>errors &
  watcher=$!
  until_true "the first round" whole
  cp net.txt good.txt
  python3 -c "
for i in range(4000):
    print(\"N0CALL-7 2 not-an-address-%d\" % i)
" >net.txt
  kill -HUP "$watcher"
  until_true "the watch idle" idle "$watcher"
  kill -HUP "$watcher"
  until_true "the watch idle" idle "$watcher"
  ip neigh del 44.131.91.2 dev radio0
  until_true "the entry back" whole
  stop "$watcher" || echo "exit $?"
  exec 7>&-
  cp good.txt net.txt

  step a standard error read late
  # What it held goes out as the reader takes it, with no event to wake the watch meanwhile.
  made
  rm errors
  mkfifo errors
  exec 7<>errors
  "$BATCH" --apply --watch --device=radio0 net.txt >keep.out 2>errors &
  watcher=$!
  until_true "the first round" whole
  # Stopped while its list changes, it has the change and the signal together: read once.
  pause "$watcher"
  python3 -c "
for i in range(4000):
    print(\"N0CALL-7 2 not-an-address-%d\" % i)
" >net.txt
  kill -HUP "$watcher"
  kill -CONT "$watcher"
  until_true "the watch idle" idle "$watcher"
  # Read as far as the watch can have written, no further (a watch that wrote for ever would
  # otherwise fill the disk).
  bounded 4000000 <&7 >late.err &
  reader=$!
  until_true "every message" said "the lists in force stay" late.err
  stop "$watcher" && echo "exit 0"
  kill "$reader"
  exec 7>&-
  grep -c "not-an-address" late.err
  cp good.txt net.txt

  step a reader that starts a second late
  made
  : >late.out
  "$BATCH" --apply --watch --device=radio0 ten-thousand.txt > >(sleep 1; bounded 8000000 >>late.out) &
  watcher=$!
  until_true "every line" lines_said 10001 late.out
  stop "$watcher" && echo "exit 0"
  grep -c "^add " late.out
  grep -c "lost" late.out || true

  step a reader three seconds behind, 100,000 stations
  made
  : >behind.out
  "$BATCH" --apply --watch --device=radio0 hundred-thousand.txt \
    > >(sleep 3; bounded 64000000 >>behind.out) 2>behind.err &
  watcher=$!
  until_true "the entries" entries 100000
  until_true "the watch idle" idle "$watcher"
  ip neigh del 44.1.0.1 dev radio0
  until_true "the entry back" entries 100000
  until_true "the loss said" said "report lines lost" behind.out
  stop "$watcher" || echo "exit $?"
  grep -c "^\.\.\. [0-9]* report lines lost$" behind.out
  said "add 44.1.0.1 " behind.out && echo "the last round reached the reader"

  step SIGTERM during a round of 100,000 changes
  made
  "$BATCH" --apply --watch --device=radio0 hundred-thousand.txt >/dev/null 2>stopped.err &
  watcher=$!
  until_true "the round under way" entries 2000
  began=$(milliseconds)
  stop "$watcher" && echo "exit 0"
  took=$(( $(milliseconds) - began ))
  [ "$took" -lt 1000 ] && echo "ended within a second" || echo "took $took ms"
  sed "s/[0-9][0-9]* changes not made/N changes not made/" stopped.err

  step a notify socket nobody reads
  made
  python3 -c "
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(\"notify.socket\")
print(\"bound\", flush=True)
time.sleep(60)
" >notify.out &
  until_true "the manager" said bound notify.out
  NOTIFY_SOCKET=$PWD/notify.socket "$BATCH" --apply --watch --device=radio0 net.txt >notify.report &
  watcher=$!
  until_true "the first round" whole
  for _ in $(seq 30); do kill -HUP "$watcher"; sleep 0.02; done
  began=$(milliseconds)
  stop "$watcher" && echo "exit 0"
  took=$(( $(milliseconds) - began ))
  [ "$took" -lt 1000 ] && echo "ended within a second" || echo "took $took ms"
  ip neigh del 44.131.91.2 dev radio0

  step a driver that refuses every address change
  # ifb refuses a new address: said once, the entries kept all the same, and not tried again
  # until the device changes.
  ip link del radio0
  ip link add radio0 type ifb
  ip link set radio0 up
  ip addr add 44.131.91.3/24 dev radio0
  "$BATCH" --apply --watch --device=radio0 net.txt >refused.out 2>refused.err &
  watcher=$!
  until_true "the entries" entries 2
  until_true "the watch idle" idle "$watcher"
  ip neigh del 44.131.91.2 dev radio0
  until_true "the entry back" entries 2
  until_true "the watch idle" idle "$watcher"
  stop "$watcher" && echo "exit 0"
  cat refused.out refused.err
' >got.txt 2>&1 || { cat got.txt; echo "the namespace's run failed" >&2; exit 1; }

cat >expected.txt <<'EXPECTED'
== a standard error nobody reads
exit 1
== a standard error read late
exit 0
4000
== a reader that starts a second late
exit 0
10000
0
== a reader three seconds behind, 100,000 stations
exit 1
1
the last round reached the reader
== SIGTERM during a round of 100,000 changes
exit 0
ended within a second
callsign-arp-batch: radio0: stopped; N changes not made
== a notify socket nobody reads
exit 0
ended within a second
== a driver that refuses every address change
exit 0
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.10 84:84:74:00:00:00 BBS port 1
radio0: 2 added, 0 replaced, 0 removed, 0 unchanged
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
radio0: 1 added, 0 replaced, 0 removed, 1 unchanged
callsign-arp-batch: cannot give radio0 the address 8e:68:88:8d:90:00: Operation not supported
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "a stream, peer or driver stopped the keeper" >&2
  exit 1
fi
echo "the keeper: no stream, peer or driver stopped it"

#!/usr/bin/env bash
# callsign-arp-batch --apply --watch against the real kernel, in a network namespace of its
# own: a table of events, each followed by the table read back with `ip -j neigh` (an
# independent reader) once it settles: the device missing at the start, then made; an entry
# deleted by hand, and one changed; the link down and up; the device deleted and made again
# (another index), and renamed away and back; a one-shot --apply meanwhile (refused; a dry run, and another device's apply, are not); a
# changed list and SIGHUP (exactly the difference); a wrong list, and an empty one under
# --prune, and SIGHUP (the list in force stays, one error line, still running); a one-station
# list; SIGTERM and SIGINT (exit 0); a watcher killed with SIGKILL (the next apply takes the
# lock); --prune with an empty list at the start (refused); every change refused, said once and
# again after SIGHUP. The wait is said once, a SIGHUP
# while the device is missing or gone included. Each step waits for the table and for the
# watch to be idle (waiting for events with no round due), so that its report is whole. Also that
# `ip neigh` names the entries' protocol from the rt_protos.d file installed beside the
# programs, that the service manager is told READY=1 after the first apply and after a reload
# (RELOADING=1 before it), and that the unit
# file passes `systemd-analyze verify` with an exposure of at most 1.5. Needs root (unshare);
# elsewhere it says so and is skipped, except under CI=true, where it fails.
# Usage: watch_test.sh BATCH-PROGRAM SOURCE-FOLDER REFUSE-CHANGES
set -euo pipefail
batch=$1
source_folder=$(realpath "$2")
refuse_changes=$(realpath "$3")

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace
require_apply_build "$batch"

# The program runs as an unprivileged user too.
make_shared_work "$batch"
export BATCH=$batch WORK=$work SOURCE=$source_folder REFUSE_CHANGES=$refuse_changes
cd "$work"
cat >net.txt <<'LIST'
N0CALL-7 2 44.131.91.2
G4XYZ    3 44.131.91.3
BBS      1 44.131.91.10
LIST

run_in_namespaces '
  cd "$WORK"
  # The protocol name as the package installs it, seen by this namespace alone.
  mkdir protos
  cp "$SOURCE/packaging/callsign-arp.conf" protos/
  mount --bind protos /etc/iproute2/rt_protos.d
  table() {
    ip -j neigh show dev radio0 2>/dev/null | python3 -c "
import json, sys
for e in json.load(sys.stdin):
    print(e[\"dst\"], e.get(\"lladdr\", \"-\"), \" \".join(e.get(\"state\", [])),
          e.get(\"protocol\", \"-\"))
" | sort
  }
  # kept WANTED: the table is as WANTED says, and the watch has done all it had to do (it waits
  # for events with no round due), so that its report of the step is whole.
  kept() { [ "$(table)" = "$1" ] && idle "$watcher"; }
  settle() { until_true "the table as wanted, the watch idle" kept "$1"; }
  step() { echo "== $*"; }
  full="44.131.91.10 84:84:74:00:00:00 PERMANENT callsign-arp
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT callsign-arp
44.131.91.3 8e:68:88:8d:90:00 PERMANENT callsign-arp"
  made() {
    ip tuntap add dev radio0 mode tap
    ip link set radio0 up
  }
  lines() { until_true "$1 lines of ${2:-watch.out}" lines_said "$@"; }
  # missed N: the device was said missing N times. A deleted device is said either way, as
  # events of its going or, where a round met it gone first, as a wait.
  missed() { [ "$(grep -cE "went away; waiting for it|^waiting for" watch.out)" -ge "$1" ]; }
  reloaded() { [ "$(grep -c "^read the lists again" watch.out)" -ge "$1" ]; }

  "$BATCH" --apply --watch --prune --device=radio0 net.txt >watch.out 2>watch.err &
  watcher=$!
  until_true "the watch idle" idle "$watcher"
  # The wait is said once, however many rounds find the device missing.
  kill -HUP "$watcher"
  until_true "the reload" said "read the lists again"
  until_true "the watch idle" idle "$watcher"
  step missing at the start;  cat watch.out
  made
  settle "$full" && echo "the list is in the table"
  step entry deleted
  ip neigh del 44.131.91.2 dev radio0
  settle "$full" && echo "the list is in the table"
  step entry changed
  ip neigh replace 44.131.91.3 lladdr 02:00:00:00:00:03 dev radio0 nud permanent
  settle "$full" && echo "the list is in the table"
  step link down and up
  ip link set radio0 down
  ip link set radio0 up
  settle "$full" && echo "the list is in the table"
  step device made again
  ip link del radio0
  # A round while it is gone says nothing more than its going.
  until_true "the going said" missed 2
  kill -HUP "$watcher"
  until_true "the reload" reloaded 2
  until_true "the watch idle" idle "$watcher"
  made
  settle "$full" && echo "the list is in the table"
  step renamed away
  # A device renamed is gone from the name, told by its rename alone.
  ip link set radio0 down
  settle "$full"
  gone=$(grep -c "went away; waiting for it" watch.out || true)
  ip link set radio0 name radio9
  until_true "the going said" counted "went away; waiting for it" watch.out $((gone + 1))
  ip link set radio9 name radio0
  ip link set radio0 up
  settle "$full" && echo "the list is in the table"
  step one-shot apply meanwhile
  # Each is told who holds the lock, more of them than the questions the lock keeps waiting.
  for _ in $(seq 24); do
    "$BATCH" --apply -D radio0 net.txt 2>&1 | sed "s/(process $watcher)/(process N)/" || true
  done | sort | uniq -c | sed "s/^ *//"
  # A dry run changes nothing, so it takes no lock; another device has a lock of its own.
  "$BATCH" --apply --dry-run -D radio0 net.txt
  ip tuntap add dev radio1 mode tap
  "$BATCH" --apply -D radio1 net.txt
  ip link del radio1
  step changed list
  said=$(wc -l <watch.out)
  # The watch follows its list too: stopped while the list changes, it has the change and the
  # signal together, and the signal reads it (the change then finds it read).
  pause "$watcher"
  sed -i "/^BBS/d; s/^G4XYZ    3/G4XYZ    4/" net.txt
  echo "K1ABC 1 44.131.91.9" >>net.txt
  kill -HUP "$watcher"
  kill -CONT "$watcher"
  settle "44.131.91.2 9c:60:37:2e:5a:58 PERMANENT callsign-arp
44.131.91.3 8e:68:89:8d:90:00 PERMANENT callsign-arp
44.131.91.9 96:62:2c:30:34:00 PERMANENT callsign-arp" && echo "the new list is in the table"
  lines $((said + 5))
  tail -n +$((said + 1)) watch.out
  step wrong list
  cp net.txt good.txt
  pause "$watcher"
  echo "AB 99 44.0.0.1" >>net.txt
  kill -HUP "$watcher"
  kill -CONT "$watcher"
  until_true "the reload refused" said "the lists in force stay" watch.err
  # (A round that met the device deleted, of the steps before, said so as it went away.)
  grep -v " went away; " watch.err
  ip neigh del 44.131.91.9 dev radio0
  settle "44.131.91.2 9c:60:37:2e:5a:58 PERMANENT callsign-arp
44.131.91.3 8e:68:89:8d:90:00 PERMANENT callsign-arp
44.131.91.9 96:62:2c:30:34:00 PERMANENT callsign-arp" && echo "the list in force is kept"
  step empty list
  pause "$watcher"
  : >net.txt
  kill -HUP "$watcher"
  kill -CONT "$watcher"
  until_true "the reload refused" counted "the lists in force stay" watch.err 2
  grep -v " went away; " watch.err | tail -n 2
  settle "44.131.91.2 9c:60:37:2e:5a:58 PERMANENT callsign-arp
44.131.91.3 8e:68:89:8d:90:00 PERMANENT callsign-arp
44.131.91.9 96:62:2c:30:34:00 PERMANENT callsign-arp" && echo "the list in force is kept"
  step one station
  pause "$watcher"
  head -n 1 good.txt >net.txt
  kill -HUP "$watcher"
  kill -CONT "$watcher"
  settle "44.131.91.2 9c:60:37:2e:5a:58 PERMANENT callsign-arp" && echo "the new list is in the table"
  grep "^read the lists again" watch.out | tail -n 1
  pause "$watcher"
  cp good.txt net.txt
  kill -HUP "$watcher"
  kill -CONT "$watcher"
  settle "44.131.91.2 9c:60:37:2e:5a:58 PERMANENT callsign-arp
44.131.91.3 8e:68:89:8d:90:00 PERMANENT callsign-arp
44.131.91.9 96:62:2c:30:34:00 PERMANENT callsign-arp" && echo "the new list is in the table"
  step terminated
  stop "$watcher" && echo "exit 0"
  # The device was missed three times: at the start, deleted, and renamed away.
  grep -cE "went away; waiting for it|^waiting for" watch.out
  step killed
  cp good.txt net.txt
  "$BATCH" --apply --watch -D radio0 net.txt >/dev/null 2>&1 &
  watcher=$!
  until_true "the watch idle" idle "$watcher"
  stop "$watcher" KILL 2>/dev/null || true
  "$BATCH" --apply -D radio0 net.txt
  step interrupted
  # SIGINT ends it as SIGTERM does (a shell starts a job of its own with SIGINT ignored).
  env --default-signal=INT "$BATCH" --apply --watch -D radio0 net.txt >/dev/null &
  watcher=$!
  until_true "the watch idle" idle "$watcher"
  stop "$watcher" INT && echo "exit 0"
  step empty list with prune at the start
  timeout 10 "$BATCH" --apply --watch --prune -D radio0 - </dev/null 2>&1 || echo "exit $?"
  step ready
  # What the service manager is told, on a socket of its kind: ready once the first apply is
  # done, and stopping at the end.
  python3 -c "
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
s.settimeout(5)
open(sys.argv[1] + \".bound\", \"w\").close()
for _ in range(4):
    print(s.recv(4096).decode())
" "$WORK/notify.sock" >notify.out &
  listener=$!
  until_true "the listener" test -e notify.sock.bound
  ip neigh del 44.131.91.2 dev radio0
  NOTIFY_SOCKET=$WORK/notify.sock "$BATCH" --apply --watch -D radio0 net.txt >ready.out &
  watcher=$!
  lines 2 ready.out
  kill -HUP "$watcher"
  until_true "the reload" said "read the lists again" ready.out
  stop "$watcher"
  wait "$listener"
  cat ready.out notify.out
  step every change refused
  # Refused changes are said once: the watch does not try them again and again by itself.
  ip neigh del 44.131.91.2 dev radio0
  LD_PRELOAD=$REFUSE_CHANGES REFUSE_CHANGE=every "$BATCH" --apply --watch -D radio0 net.txt \
    >refused.out 2>refused.err &
  watcher=$!
  until_true "the watch idle" idle "$watcher"
  # The lists read again say again what stays refused.
  kill -HUP "$watcher"
  until_true "the reload" said "read the lists again" refused.out
  until_true "the watch idle" idle "$watcher"
  stop "$watcher" || echo "exit $?"
  cat refused.out refused.err
  step without privilege
  timeout 10 setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
    --bounding-set=-all "$BATCH" --apply --watch -D radio0 net.txt 2>&1 || echo "exit $?"
' >got.txt 2>&1 || { cat got.txt; echo "the namespace's run failed" >&2; exit 1; }

cat >expected.txt <<'EXPECTED'
== missing at the start
waiting for radio0
read the lists again: 3 stations
the list is in the table
== entry deleted
the list is in the table
== entry changed
the list is in the table
== link down and up
the list is in the table
== device made again
the list is in the table
== renamed away
the list is in the table
== one-shot apply meanwhile
24 callsign-arp-batch: radio0 is being changed by another callsign-arp-batch (process N)
radio0 (dry run): 0 to add, 0 to replace, 0 to remove, 3 unchanged
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
add 44.131.91.3 8e:68:88:8d:90:00 G4XYZ port 3
add 44.131.91.10 84:84:74:00:00:00 BBS port 1
radio1: 3 added, 0 replaced, 0 removed, 0 unchanged
== changed list
the new list is in the table
read the lists again: 3 stations
replace 44.131.91.3 8e:68:89:8d:90:00 (was 8e:68:88:8d:90:00) G4XYZ port 4
add 44.131.91.9 96:62:2c:30:34:00 K1ABC port 1
remove 44.131.91.10 84:84:74:00:00:00 BBS port 1
radio0: 1 added, 1 replaced, 1 removed, 1 unchanged
== wrong list
net.txt:4: port is not a number from 1 to 16: '99'
callsign-arp-batch: the lists in force stay
the list in force is kept
== empty list
callsign-arp-batch: radio0: the list is empty; --prune would remove every station entry
callsign-arp-batch: the lists in force stay
the list in force is kept
== one station
the new list is in the table
read the lists again: 1 station
the new list is in the table
== terminated
exit 0
3
== killed
radio0: 0 added, 0 replaced, 0 removed, 3 unchanged
== interrupted
exit 0
== empty list with prune at the start
callsign-arp-batch: radio0: the list is empty; --prune would remove every station entry
exit 1
== ready
add 44.131.91.2 9c:60:37:2e:5a:58 N0CALL-7 port 2
radio0: 1 added, 0 replaced, 0 removed, 2 unchanged
read the lists again: 3 stations
READY=1
RELOADING=1
READY=1
STOPPING=1
== every change refused
radio0: 0 added, 0 replaced, 0 removed, 2 unchanged, 1 failed
read the lists again: 3 stations
radio0: 0 added, 0 replaced, 0 removed, 2 unchanged, 1 failed
callsign-arp-batch: cannot add 44.131.91.2 on radio0: Invalid input data or parameter
callsign-arp-batch: cannot add 44.131.91.2 on radio0: Invalid input data or parameter
== without privilege
callsign-arp-batch: cannot change the neighbour table of radio0: Operation not permitted (run as root)
radio0: 0 added, 0 replaced, 0 removed, 2 unchanged, 1 failed
exit 1
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "--watch did not do what was expected" >&2
  exit 1
fi

# The whole report of the watch, through the events above.
echo "--watch: every event as expected"

if command -v systemd-analyze >/dev/null; then
  mkdir units
  sed "s|@CMAKE_INSTALL_FULL_BINDIR@|$(dirname "$(realpath "$batch")")|" \
    "$source_folder/packaging/callsign-arp@.service.in" >units/callsign-arp@.service
  (cd units && systemd-analyze verify --man=no callsign-arp@radio0.service) ||
    { echo "systemd-analyze verify refuses the unit" >&2; exit 1; }
  exposure=$(cd units && systemd-analyze security --offline=true --no-pager \
               callsign-arp@radio0.service | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
  if ! awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 1.5) }'; then
    echo "the unit's exposure is $exposure, above 1.5" >&2
    exit 1
  fi
  echo "the unit passes systemd-analyze verify, with an exposure of $exposure"
else
  skip_or_fail "systemd-analyze is missing: the unit was not verified"
fi

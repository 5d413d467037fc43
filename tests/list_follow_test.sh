#!/usr/bin/env bash
# A watch follows its list files, against the real kernel, in a network namespace of its own: a
# station added by a list renamed into place appears in the table without a signal, a station
# moved to a new address moves there, a file written in two writes with a pause between is read
# only whole, a deleted list keeps the entries (said once) and is read again when it comes back,
# a list replaced by a wrong one keeps them too (its fault said once), and a list on a symlink
# swapped to another file is that file's. The watch then waits with nothing due. Needs root
# (unshare); elsewhere it says so and is skipped, except under CI=true, where it fails.
# Usage: list_follow_test.sh BATCH-PROGRAM
set -euo pipefail
batch=$1

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace
require_apply_build "$batch"
make_shared_work "$batch"
export BATCH=$batch WORK=$work
cd "$work"
mkdir lists
cat >lists/net.txt <<'LIST'
N0CALL-7 2 44.131.91.2
G4XYZ    3 44.131.91.3
LIST

run_in_namespaces '
  cd "$WORK"
  step() { echo "== $*"; }
  table() { ip -j -N neigh show dev radio0 | python3 -c "
import json, sys
for e in json.load(sys.stdin):
    print(e[\"dst\"], e.get(\"lladdr\", \"-\"))
" | sort; }
  holds() { table | grep -qx "$1"; }
  lacks() { ! table | grep -q "^$1 "; }
  # copy_into_place TEXT: the list saved as rsync and editors save one, renamed into place.
  copy_into_place() { printf "%b" "$1" >lists/.net.txt.new; mv lists/.net.txt.new lists/net.txt; }
  ip tuntap add dev radio0 mode tap
  ip link set radio0 up
  # Appended to, so that the test may empty it between steps.
  "$BATCH" --apply --watch --prune --device=radio0 lists/net.txt >watch.out 2>>watch.err &
  watcher=$!
  until_true "the first round" holds "44.131.91.3 8e:68:88:8d:90:00"

  step a station added by a list renamed into place
  copy_into_place "N0CALL-7 2 44.131.91.2\nG4XYZ 3 44.131.91.3\nK1ABC 1 44.131.91.9\n"
  until_true "K1ABC in the table" holds "44.131.91.9 96:62:2c:30:34:00"
  table

  step a station moved to a new address
  copy_into_place "N0CALL-7 2 44.131.91.2\nG4XYZ 3 44.131.91.3\nK1ABC 1 44.131.91.19\n"
  until_true "K1ABC at its new address" holds "44.131.91.19 96:62:2c:30:34:00"
  until_true "its old address gone" lacks 44.131.91.9
  table

  step a list written in place in two writes, a pause between
  python3 -c "
import time
with open(\"lists/net.txt\", \"w\") as f:
    f.write(\"N0CALL-7 2 44.131.91.2\nG4XYZ 3 44.1\")
    f.flush()
    time.sleep(0.5)
    f.write(\"31.91.3\nBBS 1 44.131.91.10\n\")
"
  until_true "BBS in the table" holds "44.131.91.10 84:84:74:00:00:00"
  table
  grep -c "44.1\x27" watch.err || true

  step a deleted list keeps the entries
  : >watch.err
  rm lists/net.txt
  until_true "the list in force kept" said "the lists in force stay" watch.err
  ip neigh del 44.131.91.2 dev radio0
  until_true "the entry back" holds "44.131.91.2 9c:60:37:2e:5a:58"
  cat watch.err
  step the list back
  # As a symlink made in its place: whole as it is made, read at once.
  printf "N0CALL-7 2 44.131.91.2\nG4XYZ 3 44.131.91.3\n" >lists/back.txt
  ln -s back.txt lists/net.txt
  until_true "BBS gone" lacks 44.131.91.10
  table

  step a list replaced by a wrong one
  : >watch.err
  copy_into_place "N0CALL-7 2 44.131.91.2\nG4XYZ 3 44.131.91\n"
  until_true "the list in force kept" said "the lists in force stay" watch.err
  ip neigh del 44.131.91.3 dev radio0
  until_true "the entry back" holds "44.131.91.3 8e:68:88:8d:90:00"
  until_true "the watch idle" idle "$watcher"
  cat watch.err

  step a list on a symlink, swapped to another file
  printf "N0CALL-7 2 44.131.91.2\n" >lists/a.txt
  printf "N0CALL-7 2 44.131.91.2\nK1ABC 1 44.131.91.9\n" >lists/b.txt
  ln -s a.txt lists/link.new
  mv -T lists/link.new lists/net.txt
  until_true "the symlink read" lacks 44.131.91.3
  table
  ln -s b.txt lists/link.new
  mv -T lists/link.new lists/net.txt
  until_true "the other file read" holds "44.131.91.9 96:62:2c:30:34:00"
  step the symlinked file written again
  printf "N0CALL-7 2 44.131.91.2\nK1ABC 1 44.131.91.29\n" >lists/b.txt
  until_true "its change read" holds "44.131.91.29 96:62:2c:30:34:00"
  table

  until_true "the watch idle" idle "$watcher"
  stop "$watcher" && echo "exit 0"
' >got.txt 2>&1 || { cat got.txt; echo "the namespace's run failed" >&2; exit 1; }

cat >expected.txt <<'EXPECTED'
== a station added by a list renamed into place
44.131.91.2 9c:60:37:2e:5a:58
44.131.91.3 8e:68:88:8d:90:00
44.131.91.9 96:62:2c:30:34:00
== a station moved to a new address
44.131.91.19 96:62:2c:30:34:00
44.131.91.2 9c:60:37:2e:5a:58
44.131.91.3 8e:68:88:8d:90:00
== a list written in place in two writes, a pause between
44.131.91.10 84:84:74:00:00:00
44.131.91.2 9c:60:37:2e:5a:58
44.131.91.3 8e:68:88:8d:90:00
0
== a deleted list keeps the entries
callsign-arp-batch: lists/net.txt: No such file or directory
callsign-arp-batch: the lists in force stay
== the list back
44.131.91.2 9c:60:37:2e:5a:58
44.131.91.3 8e:68:88:8d:90:00
== a list replaced by a wrong one
lists/net.txt:2: IP address is not an IPv4 address in dotted decimal: '44.131.91'
callsign-arp-batch: the lists in force stay
== a list on a symlink, swapped to another file
44.131.91.2 9c:60:37:2e:5a:58
== the symlinked file written again
44.131.91.2 9c:60:37:2e:5a:58
44.131.91.29 96:62:2c:30:34:00
exit 0
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "the watch did not follow its lists as expected" >&2
  exit 1
fi
echo "the watch followed its lists"

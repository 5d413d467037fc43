#!/usr/bin/env bash
# callsign-arp-batch --apply against the real kernel: in a network namespace of its own with a
# TAP device, a list is applied and the table read back with `ip -j neigh show`, an independent
# reader; applied again it changes nothing; a station's new port is one replace; --prune
# removes a stale station entry and leaves an Ethernet card's alone; --dry-run leaves the table
# as it was; --delete empties what the list put there; a missing device, a change refused
# for want of privilege, and one refused on its own (REFUSE-ONE-CHANGE, a library loaded before
# libnl, turns its acknowledgement into EINVAL), fail with their lines. Needs root (unshare
# --net); elsewhere it says so and is skipped, except under CI=true, where it fails.
# Usage: apply_test.sh BATCH-PROGRAM REFUSE-ONE-CHANGE
set -euo pipefail
batch=$1
refuse_one_change=$2

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace
probe=$("$batch" --apply --device=lo --dry-run - </dev/null 2>&1 || true)
if [[ $probe != *six-byte* ]]; then
  skip_or_fail "this callsign-arp-batch was built without --apply"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program is run as an unprivileged user too: a copy that user may run.
chmod 755 "$work"
cp "$batch" "$work/callsign-arp-batch"
batch=$work/callsign-arp-batch
export BATCH=$batch WORK=$work REFUSE_ONE_CHANGE=$refuse_one_change
cd "$work"

cat >net.txt <<'LIST'
N0CALL-7 2 44.131.91.2
G4XYZ    3 44.131.91.3
K1ABC    1 44.131.91.9
LIST
sed 's/^G4XYZ    3/G4XYZ    4/' net.txt >moved.txt

unshare --net bash -euo pipefail -c '
  cd "$WORK"
  ip tuntap add dev radio0 mode tap
  ip link set radio0 up
  table() {
    ip -j neigh show dev radio0 | python3 -c "
import json, sys
for e in json.load(sys.stdin):
    print(e[\"dst\"], e.get(\"lladdr\", \"-\"), \" \".join(e.get(\"state\", [])))
" | sort
  }
  step() { echo "== $*"; }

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
callsign-arp-batch: lo: not a device with six-byte hardware addresses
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
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "--apply did not do what was expected" >&2
  exit 1
fi
echo "--apply: every step as expected"

#!/usr/bin/env bash
# The ip form really runs: in a network namespace of its own with a TAP device, `sh` of the
# batch tool's output puts exactly the list's entries, PERMANENT, into the kernel's neighbour
# table, as `ip -j -N neigh show` reads it back; the --delete output empties it again. Needs root
# (unshare --net); elsewhere it says so and is skipped, except under CI=true, where it fails.
# Usage: neighbour_table_test.sh BATCH-PROGRAM
set -euo pipefail
batch=$1

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >net.txt <<'LIST'
# Our net on radio port 2
N0CALL-7   2  44.131.91.2
g4xyz-12   2  44.131.16.2   # lower case is fine
QST        2  44.131.255.255
K1A-15    16  10.0.0.1
LIST
cat >expected.txt <<'TABLE'
10.0.0.1 96:62:2f:03:03:03 PERMANENT
44.131.16.2 8e:68:89:8c:92:02 PERMANENT
44.131.255.255 ff:ff:ff:ff:ff:ff PERMANENT
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
TABLE

"$batch" --format=ip --device=radio0 net.txt >add.sh
"$batch" --format=ip --device=radio0 --delete net.txt >delete.sh

# Each entry of `ip -j neigh show` as "IP LLADDR STATE...", sorted.
entries() {
  python3 -c '
import json, sys
for entry in json.load(sys.stdin):
    print(entry["dst"], entry.get("lladdr", "-"), " ".join(entry.get("state", [])))
' | sort
}

unshare --net bash -c '
  set -e
  ip tuntap add dev radio0 mode tap
  ip link set radio0 up
  sh add.sh
  ip -j -N neigh show dev radio0 >added.json
  sh delete.sh
  ip -j -N neigh show dev radio0 >deleted.json
'

entries <added.json >added.txt
if ! diff -u expected.txt added.txt; then
  echo "the table does not hold exactly the list's entries" >&2
  exit 1
fi
entries <deleted.json >deleted.txt
if [ -s deleted.txt ]; then
  echo "the --delete output left entries:" >&2
  cat deleted.txt >&2
  exit 1
fi
echo "$(wc -l <added.txt) entries added as PERMANENT and deleted again"

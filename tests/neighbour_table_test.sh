#!/usr/bin/env bash
# The ip and ip-batch forms really run: in a network namespace of its own with TAP devices, the
# batch tool's output run twice (by `sh` for ip, by `ip -batch` for ip-batch) puts exactly the
# list's entries, PERMANENT, into the kernel's neighbour table, as `ip -j -N neigh show` reads
# it back; the --delete output empties it again, and ip-batch's runs twice too. Each form on radio0 and on a
# device whose name the form must quote (a shell's special characters; a quote, which
# ip -batch reads as the start of a quoted word). Needs root (unshare --net); elsewhere it says
# so and is skipped, except under CI=true, where it fails.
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
BBS        1  44.131.91.10
LIST
cat >expected.txt <<'TABLE'
10.0.0.1 96:62:2f:03:03:03 PERMANENT
44.131.16.2 8e:68:89:8c:92:02 PERMANENT
44.131.255.255 ff:ff:ff:ff:ff:ff PERMANENT
44.131.91.10 84:84:74:00:00:00 PERMANENT
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
TABLE

# Each entry of `ip -j neigh show` as "IP LLADDR STATE...", sorted.
entries() {
  python3 -c '
import json, sys
for entry in json.load(sys.stdin):
    print(entry["dst"], entry.get("lladdr", "-"), " ".join(entry.get("state", [])))
' | sort
}

failures=0
# check FORM DEVICE DELETIONS READER...: the form's output for DEVICE, run twice by READER,
# adds the list; its --delete output, run DELETIONS times, removes it. (ip neigh del fails
# where there is no entry: the ip form's --delete runs once.)
check() {
  local form=$1 device=$2 deletions=$3
  shift 3
  "$batch" --format="$form" --device="$device" net.txt >add.out
  "$batch" --format="$form" --device="$device" --delete net.txt >delete.out
  DEVICE=$device DELETIONS=$deletions run_in_namespaces '
    ip tuntap add dev "$DEVICE" mode tap
    ip link set "$DEVICE" up
    "$@" add.out
    "$@" add.out
    ip -j -N neigh show dev "$DEVICE" >added.json
    for _ in $(seq "$DELETIONS"); do "$@" delete.out; done
    ip -j -N neigh show dev "$DEVICE" >deleted.json
  ' bash "$@" || { echo "$form on $device: the output did not run twice" >&2; return 1; }
  entries <added.json >added.txt
  if ! diff -u expected.txt added.txt; then
    echo "$form on $device: the table does not hold exactly the list's entries" >&2
    return 1
  fi
  entries <deleted.json >deleted.txt
  if [ -s deleted.txt ]; then
    echo "$form on $device: the --delete output left entries:" >&2
    cat deleted.txt >&2
    return 1
  fi
  echo "$form on $device: $(wc -l <added.txt) entries added as PERMANENT and deleted again"
}
check ip radio0 1 sh || failures=$((failures + 1))
check ip 'r;a$(x)'"'" 1 sh || failures=$((failures + 1))
check ip-batch radio0 2 ip -batch || failures=$((failures + 1))
check ip-batch '"y' 2 ip -batch || failures=$((failures + 1))
check ip-batch "'y" 2 ip -batch || failures=$((failures + 1))
exit $((failures > 0))

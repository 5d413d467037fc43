#!/usr/bin/env bash
# A net of three stations on TAP devices, each in a network namespace of its own, the same list
# and a --watch on each (net_test.py): every pair exchanges datagrams with ARP on and with ARP
# off (no ARP frame on the air then), a modem restart loses datagrams only while the modem is
# down and coming back, and a gateway's entry stays through the watch's changes of its
# station's address. Needs root (unshare); elsewhere it says so and is skipped, except under
# CI=true, where it fails.
# Usage: net_test.sh BATCH-PROGRAM
set -euo pipefail
batch=$1
here=$(realpath "$(dirname "$0")")

# shellcheck source=tests/test_support.sh
source "$here/test_support.sh"
require_network_namespace
require_apply_build "$batch"
make_shared_work "$batch"
cd "$work"
printf 'N0CALL-1 1 44.0.0.1\nG4XYZ-1  1 44.0.0.2\nK1ABC-1  1 44.0.0.3\n' >net.txt

# The stations' namespaces are named in a /run/netns of this test's own mount namespace.
export BATCH=$batch HERE=$here
run_in_namespaces '
  mkdir -p /run/netns
  mount -t tmpfs netns /run/netns
  for station in a b c; do
    ip netns add "$station"
    ip -n "$station" link set lo up
  done
  python3 "$HERE/net_test.py" "$BATCH" net.txt
' >got.txt 2>&1 || { cat got.txt; echo "the net's run failed" >&2; exit 1; }

cat >expected.txt <<'EXPECTED'
== ARP on
every pair exchanges datagrams
the gateway's entry stays: True
== ARP off on every station
every pair exchanges datagrams
ARP frames on the air: 0
the gateway's entry stays: True
== a modem restart while datagrams flow
answers lost before the restart: 0
answers lost from 100 ms after the modem is back: 0
the gateway's entry stays: True
watch exits: [0, 0, 0]
EXPECTED
if ! diff -u expected.txt got.txt; then
  echo "the net did not work as expected" >&2
  exit 1
fi
echo "the net: every station reached every other, with ARP on and off, through a restart"

#!/usr/bin/env bash
# --apply beside `ip -batch` on the same 10,000 entries, in a network namespace of its own with
# a TAP device: the best of five runs of each on an empty table, then the best of five second
# applies that find nothing to change. Prints the times and both ratios. Needs root.
# Usage: apply_bench.sh BATCH-PROGRAM MAKE-STATION-LIST
set -euo pipefail
batch=$1
make_list=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_list" 10000 >"$work/list.txt"
"$batch" --format=ip --device=radio0 "$work/list.txt" | sed 's/^ip //' >"$work/ip-batch.txt"

export BATCH=$batch WORK=$work
unshare --net bash -euo pipefail -c '
  ip tuntap add dev radio0 mode tap
  ip link set radio0 up
  best() {  # best of five runs of "$@", each on a table first emptied by $EMPTY
    local best=
    for _ in 1 2 3 4 5; do
      [ "$EMPTY" = yes ] && ip neigh flush dev radio0 nud permanent
      # The clock is read by bash itself, in microseconds: a child to read it (`date`, or any
      # command substitution) would add its own start to every figure, the same milliseconds
      # to both, which the short second apply cannot carry.
      local start=${EPOCHREALTIME/./}
      "$@" >/dev/null
      local end=${EPOCHREALTIME/./}
      local took=$(((end - start) * 1000))
      if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    echo "$best"
  }
  ip_ns=$(EMPTY=yes best ip -batch "$WORK/ip-batch.txt")
  first_ns=$(EMPTY=yes best "$BATCH" --apply --device=radio0 "$WORK/list.txt")
  again_ns=$(EMPTY=no best "$BATCH" --apply --device=radio0 "$WORK/list.txt")
  # The floor of a second apply: an empty list reads the same table and has nothing to plan.
  floor_ns=$(EMPTY=no best "$BATCH" --apply --device=radio0 /dev/null)
  awk -v ip="$ip_ns" -v first="$first_ns" -v again="$again_ns" -v floor="$floor_ns" "BEGIN {
    printf \"apply, 10000 stations: %.4f s, ip -batch %.4f s: %.3fx its time (goal: at most 1x)\n\",
           first / 1e9, ip / 1e9, first / ip
    printf \"apply again, nothing to change: %.4f s: %.3fx the first (goal: under 0.1x)\n\",
           again / 1e9, again / first
    printf \"of it, the start and the table read alone (an empty list): %.4f s: %.3fx the first\n\",
           floor / 1e9, floor / first
  }"
'

#!/usr/bin/env bash
# --apply beside `ip -batch` on the same 10,000 entries, in a network namespace of its own with
# a TAP device: the best of five runs of each on an empty table, then the best of five second
# applies that find nothing to change, beside their floor (an empty list). Then --watch: from
# the device made again to the whole list back in its table, the best of five, beside the
# first apply; and the CPU time of a watcher left alone for 10 s. Prints the times and the
# ratios. Needs root.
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
    printf \"apply again / its floor: %.3fx (goal: at most 1.25x)\n\", again / floor
  }"

  # The watch: the device made again, and the time until the watcher has said its round is
  # done, read by bash itself from its report (mapfile is a builtin: no child to start).
  ip neigh flush dev radio0 nud permanent
  : >"$WORK/watch.out"
  "$BATCH" --apply --watch --device=radio0 "$WORK/list.txt" >>"$WORK/watch.out" &
  watcher=$!
  said() { mapfile -t lines <"$WORK/watch.out"; echo "${#lines[@]}"; }
  until_said() { while [ "$(said)" -lt "$1" ]; do :; done; }
  until_said 10001
  best_back=
  for _ in 1 2 3 4 5; do
    before=$(said)
    ip link del radio0
    ip tuntap add dev radio0 mode tap
    start=${EPOCHREALTIME/./}
    ip link set radio0 up
    until_said $((before + 10001))
    end=${EPOCHREALTIME/./}
    took=$(((end - start) * 1000))
    if [ -z "$best_back" ] || [ "$took" -lt "$best_back" ]; then best_back=$took; fi
    sleep 0.5  # the events of the round itself, and the silent round they bring
  done
  cpu_before=$(cut -d " " -f 1 "/proc/$watcher/schedstat")
  sleep 10
  cpu_after=$(cut -d " " -f 1 "/proc/$watcher/schedstat")
  kill -TERM "$watcher"
  wait "$watcher"
  awk -v back="$best_back" -v first="$first_ns" -v idle=$((cpu_after - cpu_before)) "BEGIN {
    printf \"watch, device made again to the list back: %.4f s: %.3fx the first apply (goal: at most 1.2x)\n\",
           back / 1e9, back / first
    printf \"watch left alone for 10 s: %.3f ms of CPU time (goal: under 1 ms)\n\", idle / 1e6
  }"
'

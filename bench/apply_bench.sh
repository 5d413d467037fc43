#!/usr/bin/env bash
# --apply beside `ip -batch` on the same 10,000 entries, in a network namespace of its own with
# a TAP device: the best of ten runs of each on an empty table, the same with the device's own
# address to set (--station), then the best of ten second applies that find nothing to change,
# beside their floor (an empty list file); the best of ten; each timed command must succeed. Then --watch: from `ip tuntap add` to the device whole
# again (its own address and the last of its entries, as a netlink listener of its own sees
# them), the best of ten, beside the first apply with its own address; and the CPU time of a
# watcher left alone for 10 s. Prints the times and the ratios. Needs root.
# Usage: apply_bench.sh BATCH-PROGRAM MAKE-STATION-LIST NEIGHBOUR-LISTENER
set -euo pipefail
batch=$1
make_list=$2
listener=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_list" 10000 >"$work/list.txt"
"$batch" --format=ip --device=radio0 "$work/list.txt" | sed 's/^ip //' >"$work/ip-batch.txt"

export BATCH=$batch WORK=$work LISTENER=$listener
unshare --net bash -euo pipefail -c '
  ip tuntap add dev radio0 mode tap
  ip link set radio0 up
  best() {  # best of ten runs of "$@", each on a table first emptied by $EMPTY, on a device
    local best=  # first given another address than its station by $READDRESS
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      [ "${READDRESS:-}" = yes ] && ip link set radio0 address 02:56:ad:f2:40:33
      [ "$EMPTY" = yes ] && ip neigh flush dev radio0 nud permanent
      # The clock is read by bash itself, in microseconds: a child to read it (`date`, or any
      # command substitution) would add its own start to every figure, the same milliseconds
      # to both, which the short second apply cannot carry.
      local start=${EPOCHREALTIME/./}
      # A command that fails times nothing: the run stops with it.
      "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
      local end=${EPOCHREALTIME/./}
      local took=$(((end - start) * 1000))
      if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    echo "$best"
  }
  ip_ns=$(EMPTY=yes best ip -batch "$WORK/ip-batch.txt")
  first_ns=$(EMPTY=yes best "$BATCH" --apply --device=radio0 "$WORK/list.txt")
  # With the device given its own address each time.
  own_ns=$(EMPTY=yes READDRESS=yes best "$BATCH" --apply --station="N0CALL-7 2" --device=radio0 \
           "$WORK/list.txt")
  again_ns=$(EMPTY=no best "$BATCH" --apply --device=radio0 "$WORK/list.txt")
  # The floor of a second apply: an empty list reads the same table and has nothing to plan.
  : >"$WORK/empty.txt"
  floor_ns=$(EMPTY=no best "$BATCH" --apply --device=radio0 "$WORK/empty.txt")
  awk -v ip="$ip_ns" -v first="$first_ns" -v again="$again_ns" -v floor="$floor_ns" \
      -v own="$own_ns" "BEGIN {
    printf \"apply, 10000 stations: %.4f s, ip -batch %.4f s: %.3fx its time (goal: at most 1x)\n\",
           first / 1e9, ip / 1e9, first / ip
    printf \"apply with the own address to set too: %.4f s: %.3fx the first (goal: at most 1.02x)\n\",
           own / 1e9, own / first
    printf \"apply again, nothing to change: %.4f s: %.3fx the first (goal: under 0.1x)\n\",
           again / 1e9, again / first
    printf \"of it, the start and the table read alone (an empty list): %.4f s: %.3fx the first\n\",
           floor / 1e9, floor / first
    printf \"apply again / its floor: %.3fx (goal: at most 1.25x)\n\", again / floor
  }"

  # The watch: from `ip tuntap add` to the device whole again, its own address and the last of
  # its entries, as a listener of its own sees them on rtnetlink.
  ip neigh flush dev radio0 nud permanent
  ip link set radio0 address 02:56:ad:f2:40:33  # so that its first round says the address
  : >"$WORK/watch.out"
  "$BATCH" --apply --watch --station="N0CALL-7 2" --device=radio0 "$WORK/list.txt" \
    >>"$WORK/watch.out" &
  watcher=$!
  said() { mapfile -t lines <"$WORK/watch.out"; echo "${#lines[@]}"; }
  until_said() { while [ "$(said)" -lt "$1" ]; do :; done; }
  until_said 10002
  sleep 0.5  # the events of its first round, and the silent round they bring
  best_back=
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    ip link del radio0
    coproc LISTENING { "$LISTENER" radio0 9c:60:37:2e:5a:58 10000; }
    read -r ready <&"${LISTENING[0]}"
    start=${EPOCHREALTIME/./}
    ip tuntap add dev radio0 mode tap
    ip link set radio0 up
    read -r end <&"${LISTENING[0]}"
    wait "$LISTENING_PID"
    took=$(((end - start) * 1000))
    if [ -z "$best_back" ] || [ "$took" -lt "$best_back" ]; then best_back=$took; fi
    sleep 0.5  # the events of the round itself, and the silent round they bring
  done
  cpu_before=$(cut -d " " -f 1 "/proc/$watcher/schedstat")
  sleep 10
  cpu_after=$(cut -d " " -f 1 "/proc/$watcher/schedstat")
  kill -TERM "$watcher"
  wait "$watcher"
  awk -v back="$best_back" -v first="$own_ns" -v idle=$((cpu_after - cpu_before)) "BEGIN {
    printf \"watch, from ip tuntap add to the device whole again: %.4f s: %.3fx the first apply with its address (goal: at most 1.2x)\n\",
           back / 1e9, back / first
    printf \"watch left alone for 10 s: %.3f ms of CPU time (goal: under 1 ms)\n\", idle / 1e6
  }"
'

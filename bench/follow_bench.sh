#!/usr/bin/env bash
# A watch that follows its list, in a network namespace of its own with a TAP device: from a
# list renamed into place, with 10 and then 10,000 of its 10,000 stations moved to new addresses,
# to the last moved entry in the table, as a netlink listener of its own sees it; beside the
# same change read by a SIGHUP (the watch stopped while the list is renamed, then woken with
# the signal, so that the signal's reload alone is timed; the rename timed in both). The best of five each, and the ratio.
# Needs root.
# Usage: follow_bench.sh BATCH-PROGRAM MAKE-STATION-LIST NEIGHBOUR-LISTENER
set -euo pipefail
batch=$1
make_list=$2
listener=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_list" 10000 | grep -v '^#' >"$work/net.txt"

export BATCH=$batch WORK=$work LISTENER=$listener
unshare --net bash -euo pipefail -c '
  cd "$WORK"
  ip tuntap add dev radio0 mode tap
  ip link set radio0 up
  "$BATCH" --apply --watch --station="N0CALL-7 2" --device=radio0 net.txt >/dev/null &
  watcher=$!
  round=0
  # moved COUNT: the list with its first COUNT stations at addresses of the round'"'"'s own.
  moved() {
    round=$((round + 1))
    awk -v n="$1" -v r="$round" '"'"'NR <= n { $3 = "45." r "." int(NR / 250) "." (NR % 250 + 1) } { print }'"'"' net.txt >next.txt
  }
  # timed COUNT HOW: sets `took`, the microseconds from the change to the last moved entry.
  timed() {
    moved "$1"
    coproc LISTENING { "$LISTENER" radio0 9c:60:37:2e:5a:58 "$1" existing; }
    read -r _ <&"${LISTENING[0]}"
    if [ "$2" = rename ]; then
      start=${EPOCHREALTIME/./}
      mv next.txt net.txt
    else
      # Stopped indeed before the rename, so that the signal reads the change; the rename
      # timed in both.
      kill -STOP "$watcher"
      until [ "$(awk "{ print \$3 }" "/proc/$watcher/stat")" = T ]; do :; done
      start=${EPOCHREALTIME/./}
      mv next.txt net.txt
      kill -HUP "$watcher"
      kill -CONT "$watcher"
    fi
    read -r end <&"${LISTENING[0]}"
    wait "$LISTENING_PID"
    took=$((end - start))
  }
  sleep 1  # the first round, and the silent round its events bring
  for count in 10 10000; do
    for how in rename signal; do
      best=
      for _ in 1 2 3 4 5; do
        timed "$count" "$how"
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
        sleep 0.3
      done
      eval "best_$how=\$best"
    done
    awk -v r="$best_rename" -v s="$best_signal" -v n="$count" "BEGIN {
      printf \"watch following its list, %d stations moved: %.4f s from the rename, SIGHUP %.4f s: %.3fx (goal: at most 1.1x)\n\",
             n, r / 1e6, s / 1e6, r / s
    }"
  done
  kill -TERM "$watcher"
  wait "$watcher"
'

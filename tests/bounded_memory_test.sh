#!/usr/bin/env bash
# The lookup's memory stays bounded on inputs that never end in a way that would let it let go:
# one line of station addresses with no line end, and JSON that only ever opens. Each streams
# for some seconds into the lookup under a 64 MiB address-space limit, which it must never
# reach, and its output is checked to be the input passed on. The same limit holds for a watch
# of the batch tool whose list, standard input, never ends (NUL bytes, blank lines), which it
# keeps for SIGHUP: it must still be reading when the time is up.
# Usage: bounded_memory_test.sh LOOKUP BATCH
set -uo pipefail
lookup=$1
batch=$2
seconds=${BOUNDED_MEMORY_SECONDS:-5}
failures=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME GENERATOR...: the generator's output for $seconds, through the limited lookup.
run() {
  local name=$1
  shift
  rm -f "$work/in"
  timeout "$seconds" "$@" 2>/dev/null | tee >(wc -c >"$work/in.part" && mv "$work/in.part" "$work/in") |
    (ulimit -v 65536 && exec "$lookup" -a) | wc -c >"$work/out"
  local status=${PIPESTATUS[2]}
  # The count of the input comes from a process of its own: waited for, a few seconds at most.
  for _ in $(seq 500); do
    [ -s "$work/in" ] && break
    sleep 0.01
  done
  local in out
  in=$(cat "$work/in") out=$(cat "$work/out")
  # Names may be added, but nothing is lost: the output is no shorter than the input.
  if [ "$status" -ne 0 ] || [ "$in" -lt 1000000 ] || [ "$out" -lt "$in" ]; then
    echo "FAILED: $name: exit status $status, $in bytes in, $out out"
    failures=$((failures + 1))
  else
    echo "ok: $name: $in bytes in, $out out"
  fi
}

# yes ADDRESS | tr '\n' ' ': one endless line of addresses.
endless_line() { yes 9c:60:37:2e:5a:58 | tr '\n' ' '; }
endless_nesting() { yes '[' | tr -d '\n'; }

run "one endless line of station addresses" bash -c "$(declare -f endless_line); endless_line"
run "JSON that only opens" bash -c "$(declare -f endless_nesting); endless_nesting"

# watch NAME GENERATOR...: the generator's output as a watch's list, for $seconds.
watch() {
  local name=$1
  shift
  "$@" 2>/dev/null | (ulimit -v 65536 && exec timeout "$seconds" "$batch" --apply --watch \
    --device=radio0 - >/dev/null 2>"$work/err")
  local status=${PIPESTATUS[1]}
  if [ "$status" -ne 124 ]; then  # timeout's own: still reading
    echo "FAILED: $name: exit status $status: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok: $name: still reading after ${seconds}s"
  fi
}
if [[ $("$batch" --apply --device=lo --dry-run - </dev/null 2>&1) != *"--apply, --watch and --export "* ]]; then
  watch "a watch's list of endless NUL bytes" cat /dev/zero
  watch "a watch's list of endless blank lines" yes ""
else
  echo "this callsign-arp-batch has no --apply: its watch is not tried"
fi
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The bash completion of each program, loaded as bash-completion loads it, answers through
# bash's own complete/compgen machinery: options, FORM values, device names from
# /sys/class/net, file names otherwise. Needs Debian's bash-completion.
# Usage: completion_test.sh COMPLETION-FOLDER
set -uo pipefail
folder=$(realpath "$1")
self=$(realpath "$0")
helpers=/usr/share/bash-completion/bash_completion
# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
[ -r "$helpers" ] || skip_or_fail "bash-completion is not installed"
# shellcheck source=/dev/null
source "$helpers"

if [ "${2:-}" = --in-namespace ]; then
  mount -t sysfs sysfs /sys || exit 1
  ip tuntap add dev '$(>P)' mode tap || exit 1
  ip tuntap add dev '`>Q`' mode tap || exit 1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit 1
  for program in callsign-arp callsign-arp-lookup callsign-arp-batch; do
    # shellcheck source=/dev/null
    source "$folder/$program"
  done
  COMP_WORDS=(callsign-arp-batch --device=)
  COMP_CWORD=1
  COMP_LINE="callsign-arp-batch --device="
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _callsign_arp_batch callsign-arp-batch "" callsign-arp-batch 2>/dev/null
  offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  expected=$(printf '%s\n' '$(>P)' '`>Q`' lo | sort)
  status=0
  if [ -n "$(ls)" ]; then
    echo "FAILED: completing --device= ran an interface's name: $(ls)"
    status=1
  fi
  if [ "$offered" != "$expected" ]; then
    echo "FAILED: completing --device= offers '$offered', not '$expected'"
    status=1
  fi
  [ "$status" = 0 ] && echo "ok: interfaces named as commands are offered and never run"
  exit "$status"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/net.txt" "$work/net-2.txt"
cd "$work" || exit 1

failures=0
# complete WORD... : the completions bash offers for the command line ending in the last WORD.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local registered completer
  # What bash has registered for the command: "complete -F FUNCTION ... COMMAND".
  registered=$(complete -p "$1" 2>/dev/null) || { echo "no completion for $1"; return; }
  completer=$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$registered")
  # compopt speaks only inside a completion bash itself runs.
  "$completer" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}
expect() {
  local wanted=$1
  shift
  local got
  got=$(complete_line "$@")
  if [ "$got" != "$wanted" ]; then
    echo "FAILED: '$*' completes to '$got', not '$wanted'"
    failures=$((failures + 1))
  else
    echo "ok: '$*' -> '$got'"
  fi
}

for program in callsign-arp callsign-arp-lookup callsign-arp-batch; do
  # shellcheck source=/dev/null
  source "$folder/$program"
done

expect "--format=" callsign-arp-batch --fo
expect "--delete --device=" callsign-arp-batch --de
expect "ip ip-batch" callsign-arp-batch --format i
expect "openwrt" callsign-arp-batch --format o
expect "names netsh networkd" callsign-arp-batch -f n
expect "powershell" callsign-arp-batch --format=p
expect "lo" callsign-arp-batch --device l
expect "lo" callsign-arp-batch --device=l
expect "net-2.txt net.txt" callsign-arp-batch -f ip net
expect "--delete --device= --dry-run" callsign-arp-batch --d
expect "--apply" callsign-arp-batch --ap
expect "--watch" callsign-arp-batch --apply --w
expect "--export" callsign-arp-batch --ex
expect "networkd" callsign-arp-batch -f netw
expect "--prune" callsign-arp-batch --apply -D radio0 --pr
expect "--station=" callsign-arp-batch --apply -D radio0 --st
expect "" callsign-arp-batch --apply --station N
expect "--all" callsign-arp-lookup --a
expect "--list=" callsign-arp-lookup --l
expect "net-2.txt net.txt" callsign-arp-lookup --list n
expect "net-2.txt net.txt" callsign-arp-lookup -a n
expect "" callsign-arp n

# An interface named as a command: completing --device offers the name and runs nothing. In a
# network namespace with its own /sys, where a TAP device can take such a name.
if [ "${1:-}" != --in-namespace ] && [ "${2:-}" != --in-namespace ]; then
  if unshare --net --mount true 2>/dev/null; then
    unshare --net --mount "$self" "$folder" --in-namespace || failures=$((failures + 1))
  elif [ "${CI:-}" = true ]; then
    echo "FAILED: cannot make a network namespace for the interface named as a command"
    failures=$((failures + 1))
  else
    echo "SKIPPED: an interface named as a command (unshare --net needs root)"
  fi
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi

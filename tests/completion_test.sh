#!/usr/bin/env bash
# The bash completion of each program, loaded as bash-completion loads it, answers through
# bash's own complete/compgen machinery: options, FORM values, device names from
# /sys/class/net, file names otherwise. Needs Debian's bash-completion.
# Usage: completion_test.sh COMPLETION-FOLDER
set -uo pipefail
folder=$1
helpers=/usr/share/bash-completion/bash_completion
# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
[ -r "$helpers" ] || skip_or_fail "bash-completion is not installed"
# shellcheck source=/dev/null
source "$helpers"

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
expect "ip" callsign-arp-batch --format i
expect "netsh" callsign-arp-batch -f n
expect "powershell" callsign-arp-batch --format=p
expect "lo" callsign-arp-batch --device l
expect "lo" callsign-arp-batch --device=l
expect "net-2.txt net.txt" callsign-arp-batch -f ip net
expect "--delete --device= --dry-run" callsign-arp-batch --d
expect "--apply" callsign-arp-batch --ap
expect "--prune" callsign-arp-batch --apply -D radio0 --pr
expect "--all" callsign-arp-lookup --a
expect "net-2.txt net.txt" callsign-arp-lookup -a n
expect "" callsign-arp n

if [ "$failures" -gt 0 ]; then
  exit 1
fi

# What the shell tests share. Sourced, not run.

# A test that cannot run here says why and is skipped (exit 77, ctest's skip), except under
# CI=true, where nothing may be skipped: it fails.
skip_or_fail() {
  if [ "${CI:-}" = true ]; then
    echo "$*" >&2
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}

# Network namespaces need root; without them the kernel tests cannot run.
require_network_namespace() {
  unshare --net --mount --pid --fork --mount-proc true 2>/dev/null ||
    skip_or_fail "cannot make a network namespace here (unshare --net needs root)"
}

# The batch tool at $1 reaches a neighbour table; a build without libnl is skipped.
require_apply_build() {
  local probe
  # A build without it says so in these words; anything else it says is the tests' to judge.
  probe=$("$1" --apply --device=lo --dry-run - </dev/null 2>&1 || true)
  [[ $probe != *"--apply, --watch and --export "* ]] ||
    skip_or_fail "this callsign-arp-batch was built without --apply"
}

# A working folder that an unprivileged user may enter too, removed at the exit, holding a copy
# of the batch tool at $1 that such a user may run: sets $work and $batch.
make_shared_work() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  cp "$1" "$work/callsign-arp-batch"
  batch=$work/callsign-arp-batch
}

# run_in_namespaces SCRIPT [NAME ARGUMENT...]: bash runs SCRIPT (with `set -euo pipefail`, and
# kernel_support.sh's helpers) in network, mount and PID namespaces of its own, as NAME with the
# ARGUMENTs. Whatever way the script ends, the kernel ends every process it started, since they
# all die with the namespace's first process, and that one dies with this shell's unshare.
run_in_namespaces() {
  local script=$1
  shift
  KERNEL_SUPPORT=$(dirname "${BASH_SOURCE[0]}")/kernel_support.sh \
    unshare --net --mount --pid --fork --kill-child --mount-proc \
    bash -euo pipefail -c 'source "$KERNEL_SUPPORT"; '"$script" "$@"
}

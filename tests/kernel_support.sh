# What the kernel tests share inside their namespaces. Sourced, not run.
#
# Every wait here is for a condition, bounded: a program that never gets there fails its step
# in seconds, and says what it waited for. The namespaces end every process a test started
# (see run_in_namespaces in test_support.sh).

# until_true WHAT COMMAND...: COMMAND succeeds within ten seconds, or the step fails saying WHAT.
until_true() {
  local what=$1
  shift
  for _ in $(seq 1000); do
    "$@" && return 0
    sleep 0.01
  done
  echo "waited 10 s in vain for $what"
  return 1
}

running() { kill -0 "$1" 2>/dev/null; }

# pause PID: SIGSTOP, then until the process is stopped indeed (a signal takes its time to
# reach a process on another CPU), so that what happens next comes to it all at once when it is
# continued.
pause() {
  kill -STOP "$1"
  until_true "process $1 to stop" stopped "$1"
}
stopped() { [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = T ]; }
ended() { ! running "$1"; }

# said TEXT [FILE]: FILE (watch.out) has a line holding TEXT.
said() { grep -qF -- "$1" "${2:-watch.out}"; }

# counted TEXT FILE N: FILE has N lines or more holding TEXT. (Given to until_true, it counts
# anew each time: a count in the call's own words would be taken once, as the call is made.)
counted() { [ "$(grep -cF -- "$1" "$2")" -ge "$3" ]; }

# lines_said N [FILE]: FILE (watch.out) has N lines or more.
lines_said() { [ "$(wc -l <"${2:-watch.out}")" -ge "$1" ]; }

# idle PID: the process waits for an event with no time set, as a keeper with nothing due does;
# one that tries again and again by itself is never found so.
idle() {
  local call
  read -r -a call <"/proc/$1/syscall" 2>/dev/null || return 1
  case $(uname -m) in
    x86_64) [[ ${call[0]} == 7 && ${call[3]} == 0xffffffff ]] ||  # poll(..., -1)
              [[ ${call[0]} == 271 && ${call[3]} == 0x0 ]] ;;     # ppoll(..., NULL, ...)
    aarch64) [[ ${call[0]} == 73 && ${call[3]} == 0x0 ]] ;;
    *) echo "idle: no system call numbers for $(uname -m)"; return 2 ;;
  esac
}

# stop PID [SIGNAL]: sends SIGNAL (TERM) and gives the exit status, which must come within ten
# seconds; a process that outlives that is killed and the step fails.
stop() {
  kill "-${2:-TERM}" "$1"
  finish "$1"
}

# finish PID: gives the exit status of PID, which must end within ten seconds; one that
# outlives that is killed and the step fails.
finish() {
  if ! until_true "process $1 to end" ended "$1"; then
    kill -KILL "$1"
    wait "$1" || true
    return 1
  fi
  local status=0
  wait "$1" || status=$?
  return "$status"
}

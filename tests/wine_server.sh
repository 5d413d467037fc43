#!/usr/bin/env bash
# Readies the Wine prefix and keeps one wineserver running for the tests (start), or ends it
# (stop). A wineserver started by a test's own program would hold that program's output pipes
# open until it exits, seconds after the program.
# Usage: WINEPREFIX=... wine_server.sh start|stop
set -euo pipefail
export WINEDEBUG=-all
case "$1" in
  start)
    wineserver --kill </dev/null >/dev/null 2>&1 || true
    mkdir -p "$WINEPREFIX"  # the server runs in it; wineboot fills it on first use
    wineserver --persistent </dev/null >/dev/null 2>&1
    wineboot --init </dev/null >/dev/null 2>&1 ;;
  stop)
    wineserver --kill </dev/null >/dev/null 2>&1 || true ;;
esac

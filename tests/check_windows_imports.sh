#!/usr/bin/env bash
# The Windows program is one file a user can copy anywhere: a PE32 console executable for
# Intel 80386 that imports nothing but DLLs every Windows has.
# Usage: check_windows_imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1 program=$2

headers=$("$objdump" -f -p "$program")
grep -q 'file format pei-i386' <<<"$headers" || { echo "not a PE32 executable for i386"; exit 1; }
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || { echo "not a console program"; exit 1; }

status=0
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll)
      echo "imports $dll" ;;
    *) echo "imports $dll, which not every Windows has"; status=1 ;;
  esac
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
exit $status

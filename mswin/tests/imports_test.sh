#!/usr/bin/env bash
# The window program imports its support library: zuvmfc32.dll is among the
# DLLs formwork.exe names, with the calls of the driver's start-up, event
# step, clean-up and splitter ops, as the import table (objdump) lists them.
# Usage: imports_test.sh OBJDUMP FORMWORK.EXE
set -u
objdump=$1 program=$2
table=$("$objdump" -p "$program") || { echo "FAILED: $objdump cannot read $program"; exit 1; }
# The names imported from zuvmfc32.dll: the lines after its "DLL Name" up to
# the next DLL.
names=$(awk '/DLL Name:/ { inside = ($3 == "zuvmfc32.dll") } inside && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }' <<<"$table")
failures=0
[ -n "$names" ] && echo "ok: $program imports zuvmfc32.dll" || { echo "FAILED: no import of zuvmfc32.dll"; exit 1; }
for name in sm_PiMfcInitToolBar sm_PiMfcCleanUp sm_PiMfcPreTranslateMessage sm_PiMfcToolBarProcessOnIdle \
            sm_PiMfcNotify sm_PiMfcSysColorChange sm_PiMwRegisterSplitter sm_PiMwSplitterCreate \
            sm_PiMwSplitterGetSizes sm_PiMfcCreateToolBar sm_PiMfcSyncToolBar; do
  if grep -qx "$name" <<<"$names"; then
    echo "ok: $name"
  else
    echo "FAILED: $name is not imported from zuvmfc32.dll"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]

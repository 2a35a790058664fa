#!/usr/bin/env bash
# The window program exports, by name in its export table as objdump lists
# it, the setter through which the test-automation agent registers its
# window callback and the help hook.
# Usage: exports_test.sh OBJDUMP FORMWORK.EXE
set -u
objdump=$1 program=$2
table=$("$objdump" -p "$program") || { echo "FAILED: $objdump cannot read $program"; exit 1; }
names=$(awk '/\[Ordinal\/Name Pointer\] Table/ { inside = 1; next } inside && /^\t\[/ { print $NF; next } inside { inside = 0 }' <<<"$table")
status=0
for name in sm_qap_set_window_callback sm_mw_winhelp_hook; do
  if grep -qx "$name" <<<"$names"; then
    echo "ok: $program exports $name"
  else
    echo "FAILED: $program does not export $name (exports: ${names:-none})"
    status=1
  fi
done
exit $status

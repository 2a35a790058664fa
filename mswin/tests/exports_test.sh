#!/usr/bin/env bash
# The window program exports the setter through which the test-automation
# agent registers its window callback (the agent finds it by name in the
# program's export table, as objdump lists it).
# Usage: exports_test.sh OBJDUMP FORMWORK.EXE
set -u
objdump=$1 program=$2
table=$("$objdump" -p "$program") || { echo "FAILED: $objdump cannot read $program"; exit 1; }
names=$(awk '/\[Ordinal\/Name Pointer\] Table/ { inside = 1; next } inside && /^\t\[/ { print $NF; next } inside { inside = 0 }' <<<"$table")
if grep -qx sm_qap_set_window_callback <<<"$names"; then
  echo "ok: $program exports sm_qap_set_window_callback"
else
  echo "FAILED: $program does not export sm_qap_set_window_callback (exports: ${names:-none})"
  exit 1
fi

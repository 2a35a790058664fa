#!/usr/bin/env bash
# Fails when two object files of the engine's libraries define the same
# global symbol: the static linker would silently pick one of them.
set -eu
libdir=${1:?usage: check-duplicate-symbols.sh LIBDIR}
dups=$(for a in "$libdir"/*.a; do
         nm -A --defined-only -g "$a" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3, $1}'
       done | sort | awk '{n[$1]++; w[$1] = w[$1] " " $2} END {for (s in n) if (n[s] > 1) print s ":" w[s]}' |
       grep -v -E '^_ZN?K?St|^_ZTI|^_ZTS|^_ZTV|^_ZGV' || true)
if [ -n "$dups" ]; then
  echo "symbols defined more than once:"
  echo "$dups"
  exit 1
fi
echo "no symbol is defined twice"

#!/usr/bin/env bash
# Fails when a library of a lower layer uses a function or variable that a
# library of a layer above it defines: the include check does not see a
# declaration written out by hand. A lower layer calls up through hook slots.
set -eu
libdir=${1:?usage: check-layer-symbols.sh LIBDIR}

# Each library is read once: its strong definitions (text, data, bss,
# read-only) and what it uses.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for a in "$libdir"/libfw_*.a; do
  n=${a##*/libfw_}
  n=${n%.a}
  nm -g "$a" 2>/dev/null | awk -v def="$work/$n.def" -v use="$work/$n.use" '
    NF == 3 && $2 ~ /^[TDBR]$/ {print $3 > def}
    NF == 2 && $1 == "U" {print $2 > use}'
  touch "$work/$n.def" "$work/$n.use"
done
defined() {
  for n in "$@"; do
    [ -f "$work/$n.def" ] && cat "$work/$n.def"
  done | sort -u
}
used() { sort -u "$work/$1.use"; }

top="pi mswin report bridges app startup"
# library ; libraries above it ; symbols of those it may use
rules=(
  "sqlengine;screen executive script display dbms tm $top;eng_mem_alloc eng_mem_free"
  "display;$top;"
  "screen;$top;"
  "executive;$top;"
  "script;$top;"
  "dbms;$top;"
  "tm;$top;"
  "pi;mswin bridges app startup;"
  "report;mswin bridges app startup;"
)

bad=""
for rule in "${rules[@]}"; do
  IFS=';' read -r lib upper allowed <<<"$rule"
  [ -f "$libdir/libfw_$lib.a" ] || continue
  # shellcheck disable=SC2086
  hits=$(comm -12 <(used "$lib") <(defined $upper) | grep -vxF -f <(tr ' ' '\n' <<<"$allowed" | grep .) || true)
  for s in $hits; do bad+="$lib uses $s"$'\n'; done
done
if [ -n "$bad" ]; then
  echo "a lower layer uses what a layer above it defines (call up through a hook slot):"
  printf '%s' "$bad"
  exit 1
fi
echo "no lower layer uses a symbol of a layer above it"

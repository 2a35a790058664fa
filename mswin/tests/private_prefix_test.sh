#!/usr/bin/env bash
# Runs tests of a Windows test program in a Wine prefix of their own: a copy
# of the test slot's prefix (its windows folder through hard links, which
# the tests only read or replace), with a setting made first. What the tests
# change there (printers taken away, the Windows version) reaches no other
# test. The tests run only where FW_PRIVATE_PREFIX names their own prefix
# and skip elsewhere.
#
# Usage: private_prefix_test.sh WINE_RUN PROGRAM SETUP GTEST_FILTER
#   SETUP  none, or win31: the program is told it runs on Windows 3.1
set -u
run=$1 program=$2 setup=$3 filter=$4
loader=${WINELOADER:-/usr/lib/wine/wine64}
server=${WINESERVER:-$(dirname "$loader")/wineserver}
[ -x "$server" ] || server=$(command -v wineserver)

# The slot's prefix, chosen as scripts/wine-run.sh chooses it.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-slot.sh"
from=${WINEPREFIX:-$HOME/.wine}
[ -d "$from/drive_c/windows" ] || { echo "skipped: no Wine prefix at $from"; exit 77; }

work=$(mktemp -d)
prefix="$work/prefix"
cleanup() {
  WINEPREFIX=$prefix "$server" -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$prefix/drive_c"
for item in "$from"/* "$from"/drive_c/*; do
  case "$item" in
    "$from/drive_c" | "$from/wineserver") ;;
    "$from/drive_c/windows") cp -al "$item" "$prefix/drive_c/" ;;
    "$from"/drive_c/*) cp -a "$item" "$prefix/drive_c/" ;;
    *) cp -a "$item" "$prefix/" ;;
  esac
done
# Wine's note of the last update: without it the first start updates the copy.
[ -f "$from/.update-timestamp" ] && cp -a "$from/.update-timestamp" "$prefix/"

case "$setup" in
  none) ;;
  win31)
    WINEPREFIX=$prefix "$loader" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$program")" \
      /v Version /d win31 /f </dev/null >/dev/null 2>&1 || { echo "the version could not be set"; exit 1; }
    ;;
  *) echo "unknown setup $setup"; exit 2 ;;
esac

env -u FW_WINE_PREFIXES WINEPREFIX="$prefix" FW_PRIVATE_PREFIX="$prefix" \
  bash "$run" "$program" --gtest_filter="$filter" >"$work/out" 2>&1
status=$?
cat "$work/out"
[ "$status" -eq 0 ] || exit "$status"
# The tests ran, not skipped.
grep -q '^\[  PASSED  \] [1-9]' "$work/out" || { echo "no test ran"; exit 1; }
! grep -q '^\[  SKIPPED \]' "$work/out" || { echo "a test skipped in its own prefix"; exit 1; }

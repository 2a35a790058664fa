#!/usr/bin/env bash
# Two monitors side by side: Xorg with the dummy video driver, one screen
# on two outputs (fixtures/two-monitors.conf), which Wine reads as two
# monitors through RandR. The driver's test program checks there
# (MwMultiMonitor.*, with FW_EXPECT_MONITORS=2, so that a desktop of one
# monitor fails instead of skipping) that the multi-monitor flag is set and
# that a form window spanning both monitors paints once per monitor.
#
# Usage: multi_monitor_test.sh TEST_MSWIN.EXE
# Status 77 (skipped) when Xorg or its dummy driver is missing or Xorg cannot
# start here.
set -u
tests=$1
here="$(cd "$(dirname "$0")" && pwd)"
session="$here/x11-session.sh"
command -v Xorg >/dev/null ||
  { echo "skipped: Xorg is missing (scripts/install-deps.sh windows installs it)"; exit 77; }
dummy=$(find /usr/lib/xorg/modules/drivers -name 'dummy_drv.so' 2>/dev/null | head -1)
[ -n "$dummy" ] ||
  { echo "skipped: the dummy video driver of Xorg is missing (scripts/install-deps.sh windows installs it)"; exit 77; }

work=$(mktemp -d)
cleanup() {
  bash "$session" stop "$work/session" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

if ! FW_X11_XORG_CONFIG="$here/fixtures/two-monitors.conf" bash "$session" start "$work/session" >"$work/start.log" 2>&1; then
  echo "skipped: Xorg could not start a desktop of two monitors here:"
  cat "$work/start.log"
  grep -E '\(EE\)' "$work/session/xorg.log" 2>/dev/null | head -5
  exit 77
fi
FW_EXPECT_MONITORS=2 bash "$session" exec "$work/session" "$tests" --gtest_filter='MwMultiMonitor.*' \
  </dev/null >"$work/out" 2>"$work/err"
status=$?
grep -v '^[0-9a-f]\{4\}:' "$work/out" | tr -d '\r' | grep -E '^\[|Failure|Expected|Which is|Value of|skipped' | head -30
if [ "$status" -ne 0 ]; then
  echo "FAILED: the test program ended with $status"
  grep -v '^[0-9a-f]\{4\}:' "$work/err" | tail -10
  exit 1
fi
# One test ran and passed, none was skipped.
if ! tr -d '\r' <"$work/out" | grep -q '^\[  PASSED  \] 1 test' || tr -d '\r' <"$work/out" | grep -q '^\[  SKIPPED \]'; then
  echo "FAILED: the two-monitor test did not run to its end"
  exit 1
fi
echo "ok: two monitors side by side; the form spanning both painted once per monitor"

#!/usr/bin/env bash
# Two monitors: Xvfb with two screens joined by Xinerama, which Wine's X11
# driver reports as two monitors. The driver's test program runs its
# multi-monitor tests there (MwMultiMonitor, skipped on a display of one
# monitor): the multi-monitor flag, a form window spanning both painted in
# two calls, the display area of the monitor nearest a window.
#
# Usage: multi_monitor_test.sh TEST_MSWIN.EXE
# Status 77 (skipped) when the X server or its tools are missing.
set -u
tests=$1
wintree="" title=""
source "$(dirname "$0")/test_common.sh"

FW_X11_SCREENS="1024x768 800x600" bash "$session" start "$work/session" >/dev/null ||
  { echo "FAILED: the session did not start"; exit 1; }
FW_EXPECT_MONITORS=2 bash "$session" exec "$work/session" "$tests" --gtest_filter='MwMultiMonitor.*' \
  >"$work/out" 2>&1
status=$?
grep -E '^\[|Failure|Expected|Which is|actual' "$work/out"
[ "$status" -eq 0 ] && echo "ok: the tests passed" || fail "the tests ended with status $status"
grep -q '^\[  SKIPPED \]' "$work/out" && fail "the tests were skipped: the display shows one monitor"
grep -q '^\[  PASSED  \] 1 test' "$work/out" && echo "ok: one test ran and passed" || fail "no test passed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The text drag's tests of the driver's test program (MwTextDrag.*) on a
# real X server, where the pointer input they send reaches the windows
# (Wine's null display driver routes none, and there they skip): they must
# all run and pass.
#
# Usage: text_drag_test.sh TEST_MSWIN.EXE
# Status 77 (skipped) when the X server or its tools are missing.
set -u
tests=$1
wintree="" title=""
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
bash "$session" run "$work/session" "$tests" --gtest_filter='MwTextDrag.*'
for ((i = 0; i < 1200; i++)); do
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
grep -E '^\[ +(OK|FAILED|SKIPPED) +\]' "$work/session/app.out" 2>/dev/null
status=$(cat "$work/session/app.status" 2>/dev/null || echo running)
[ "$status" = 0 ] || fail "the tests ended with status $status"
grep -q '^\[  SKIPPED \]' "$work/session/app.out" 2>/dev/null && fail "a test skipped: the pointer did not reach the window"
grep -q '^\[       OK \] MwTextDrag' "$work/session/app.out" 2>/dev/null || fail "no test ran"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The desktop-session harness on itself: a session starts, a small window
# program runs in it, wintree lists its windows, a screenshot shows them,
# keys typed on the X server reach the program, Escape ends it with status 0,
# and stopping the session ends everything it started. Status 77 (skipped)
# when the X server or its tools are missing.
#
# Usage: session_selftest.sh WINTREE.EXE PROBEWIN.EXE ARTIFACT-DIR
set -u
wintree=$1 probewin=$2 artifacts=$3
title="Harness Probe $$"
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
[[ "$display" =~ ^:[0-9]+$ ]] && echo "ok: Xvfb runs on display $display" || fail "no display named: $display"

bash "$session" run "$work/session" "$probewin" "$title"
if wait_for_line "^fwprobe\t0\t1\t100,100,400,300\t$title\$"; then
  echo "ok: wintree lists the top-level window, visible at its place"
else
  fail "no visible top-level window \"$title\":"
  cat "$work/tree" 2>/dev/null
  exit 1
fi
grep -qP '^Button\t101\t1\t\d+,\d+,80,28\tOK$' "$work/tree" && echo "ok: the button, its id and text" ||
  fail "no button line: $(cat "$work/tree")"
grep -qP '^Edit\t102\t1\t\d+,\d+,200,24\t$' "$work/tree" && echo "ok: the empty edit control" ||
  fail "no edit line: $(cat "$work/tree")"

# The screenshot: the window's teal client area where wintree put it.
mkdir -p "$artifacts"
shot="$artifacts/harness_probe.png"
DISPLAY=$display import -window root "$shot"
colour() { identify -format "%[pixel:p{$1,$2}]" "$shot"; }
inside=$(colour 300 350) outside=$(colour 700 700)
[ "$inside" = "srgb(0,128,128)" ] && echo "ok: the screenshot shows the client area" ||
  fail "client area in the screenshot is $inside, not teal"
[ "$outside" != "$inside" ] && echo "ok: the desktop around it is not the window" || fail "the desktop is $outside too"

# Keys from the X server: focus the program's X window and type.
xwin=$(DISPLAY=$display xdotool search --name "^$title\$" | head -1)
DISPLAY=$display xdotool windowfocus --sync "$xwin" type abc
wait_for_line '^Edit\t102\t1\t[\d,]+\tabc$' && echo "ok: typed keys reach the focused edit control" ||
  fail "the edit control does not hold the typed text: $(cat "$work/tree")"
DISPLAY=$display xdotool key Escape
for ((i = 0; i < 600; i++)); do
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
status=$(cat "$work/session/app.status" 2>/dev/null || echo none)
[ "$status" = 0 ] && echo "ok: Escape ends the program with status 0" || fail "the program's status is $status"

# Stopping ends the X server and the session's Wine server.
pids="$(cat "$work/session/xvfb.pid") $(cat "$work/session/wineserver.pid")"
bash "$session" stop "$work/session"
for pid in $pids; do
  kill -0 "$pid" 2>/dev/null && fail "process $pid still runs after stop"
done
[ -d "$work/session/prefix" ] && fail "the session's prefix is still there"
[ "$failures" -eq 0 ] && echo "ok: stop ends what the session started"
[ "$failures" -eq 0 ]

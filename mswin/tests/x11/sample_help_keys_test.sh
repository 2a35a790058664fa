#!/usr/bin/env bash
# The keys the sample's screens name, in the window program as on a
# terminal: F1 on the main screen shows the sample's help window (not "No
# help available"); on the orders list Shift+F2 opens the zoom window with
# every order (not the "Command:" box) and Shift+F1 shows the list's field
# help. Screenshots go to ARTIFACT-DIR (sample_help.png, sample_zoom.png,
# sample_field_help.png).
#
# Usage: sample_help_keys_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
title="Sample Help Keys $$"
library=demo.lib
source "$(dirname "$0")/test_common.sh"

start_formwork main accounts

# Waits until no line of the listing matches $1.
wait_gone() {
  for ((i = 0; i < 600; i++)); do
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null &&
      ! grep -qP -- "$1" "$work/tree" && return 0
    [ -s "$work/session/app.status" ] && return 1
    sleep 0.1
  done
  return 1
}
text() { printf '^Static\t0\t1\t[-0-9,]+\t%s$' "$1"; }

wait_for_line "$(text 'F6 orders  F7 stock grid  F10 menu  ESC exit')" || { fail "no main screen:"; show_program; exit 1; }
mkdir -p "$artifacts"

# F1: the sample's help window.
help_title=$(text 'The sample application: help')
press F1
if wait_for_line "$help_title"; then
  echo "ok: F1 on the main screen shows the sample's help"
else
  fail "F1 showed no help window:"
  show_program
fi
grep -q 'No help available' "$work/tree" && fail "F1 said that there is no help"
DISPLAY=$display import -window root "$artifacts/sample_help.png"
press Escape
wait_gone "$help_title" || fail "Escape did not close the help window"

# F6: the orders list, four of its nine orders shown.
press F6
wait_for_line '\t1004 flour *$' || { fail "F6 opened no orders list:"; show_program; exit 1; }
grep -qP '\t1009 oats *$' "$work/tree" && fail "the orders list shows its ninth order before the zoom"

# Shift+F2: the zoom window shows the ninth order too; no command box.
press shift+F2
if wait_for_line '\t1009 oats *$'; then
  echo "ok: Shift+F2 on the orders list opens the zoom window"
else
  fail "Shift+F2 opened no zoom window:"
  show_program
fi
grep -q 'Command:' "$work/tree" && fail "Shift+F2 opened the command box"
DISPLAY=$display import -window root "$artifacts/sample_zoom.png"
press Escape
wait_gone '\t1009 oats *$' || fail "Escape did not close the zoom window"

# Shift+F1: the list's own help.
field_help=$(text 'One order a line: number, goods')
press shift+F1
if wait_for_line "$field_help"; then
  echo "ok: Shift+F1 on the orders list shows its field help"
else
  fail "Shift+F1 showed no field help:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_field_help.png"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The table control on a real X server: gridshow.exe shows a grid of 50 rows
# in a desktop session; xdotool clicks a cell (the owner then edits it),
# types and presses Tab (the owner stores the text), drags a column title
# onto another place, and turns the wheel. The owner's log, a static
# control, is read back with wintree; the screenshot is kept.
#
# Usage: x11_gridshow_test.sh WINTREE.EXE GRIDSHOW.EXE ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 gridshow=$2 artifacts=$3
title="Grid Show $$"
source "$(dirname "$0")/../../../mswin/tests/x11/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
bash "$session" run "$work/session" "$gridshow" "$title"

log_has() { wait_for_line "^Static\t200\t1\t[-0-9,]+\t.*$1"; }
if wait_for_line '^CKTBL32\t-3\t1\t[-0-9,]+\t' && log_has 'ready'; then
  echo "ok: the CKTBL32 window of id -3 is shown"
else
  fail "no grid window:"
  cat "$work/tree" 2>/dev/null
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
  exit 1
fi
IFS=, read -r gx gy gw gh <<<"$(grep -P '^CKTBL32\t-3\t' "$work/tree" | head -1 | cut -f4)"
# The client area starts inside the 1-pixel border; the row header is 40
# wide, columns 60, 80 and 100; the title row 22 high, rows 20.
ox=$((gx + 1)) oy=$((gy + 1))
col_x() { case $1 in 1) echo $((ox + 70)) ;; 2) echo $((ox + 140)) ;; 3) echo $((ox + 230)) ;; esac; }
row_y() { echo $((oy + 22 + ($1 - 1) * 20 + 10)); }

mkdir -p "$artifacts"
shot="$artifacts/table_control.png"
DISPLAY=$display import -window root "$shot"
pixel() { identify -format "%[pixel:p{$1,$2}]" "$shot"; }
[ "$(pixel $(($(col_x 1) + 25)) "$(row_y 3)")" = "srgb(0,0,128)" ] &&
  echo "ok: the selected row is painted in the owner's colour" || fail "row 3 is $(pixel $(($(col_x 1) + 25)) "$(row_y 3)")"
[ "$(pixel $((ox + 290)) "$(row_y 5)")" = "srgb(0,128,128)" ] &&
  echo "ok: right of the last column the outside colour shows" || fail "outside is $(pixel $((ox + 290)) "$(row_y 5)")"
colours=$(convert "$shot" -crop "60x22+$((ox + 40))+$oy" +repage -format %k info:)
[ "${colours:-0}" -ge 3 ] && echo "ok: the title cell is drawn ($colours colours)" || fail "the title cell is plain"

# A press in a data cell: reported with the row and column, then edited.
DISPLAY=$display xdotool mousemove --sync "$(col_x 2)" "$(row_y 2)" click 1
log_has 'press 2 2 [0-9]+ 1\|' && echo "ok: the press in row 2, column 2 is reported" || fail "no press: $(cat "$work/tree")"
log_has 'editing 2 2' && echo "ok: the owner's editor edits the cell" || fail "no editing: $(cat "$work/tree")"
DISPLAY=$display xdotool type --delay 50 xyz
DISPLAY=$display xdotool key Tab
log_has 'stored 2 2 xyz' && log_has 'stored 2 2 [^|]*\|ended' &&
  echo "ok: Tab stored the typed text and ended editing" || fail "not stored: $(cat "$work/tree")"

# A column title dragged beyond column 3.
DISPLAY=$display xdotool mousemove --sync "$(col_x 1)" $((oy + 11)) mousedown 1
for dx in 5 40 80 120 170 200; do
  DISPLAY=$display xdotool mousemove --sync $(($(col_x 1) + dx)) $((oy + 11))
done
DISPLAY=$display xdotool mouseup 1
log_has 'moved 1 3' && echo "ok: the column drag is reported as a move before column 4" ||
  fail "no move: $(cat "$work/tree")"

# One wheel notch down: three rows.
DISPLAY=$display xdotool mousemove --sync "$(col_x 2)" "$(row_y 5)" click 5
log_has 'top 4' && echo "ok: the wheel scrolled to row 4" || fail "no scroll: $(cat "$work/tree")"

DISPLAY=$display import -window root "$artifacts/table_control_after.png"
[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still runs"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Editing a grid cell with the mouse and the keyboard on a real X server:
# formwork.exe opens the test screen "mwgrid" (a grid of three columns, the
# second row's name empty) in a desktop session. xdotool clicks the name
# cell of the grid's second row, types a word and presses Tab, which takes
# the editor on to the quantity; a second click on the name cell then
# opens a new editor with what the engine stored, and a quick click on the
# push button copies it into the static text. wintree reads the windows;
# the screenshots are kept, and the item cells, visited or not, share one fill.
#
# Usage: grid_cells_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 artifacts=$5
title="Grid Cells $$"
source "$(dirname "$0")/test_common.sh"

start_formwork mwgrid mwgrid_copy

grid_line='^CKTBL32\t'
if wait_for_line "$grid_line" && wait_for_line '^Static\t14\t1\t[-0-9,]+\tnone *$'; then
  echo "ok: the grid window and the static text are shown"
else
  fail "no grid window or static text:"
  show_program
  exit 1
fi

# The current cell's editor is a text window numbered as its element: at
# first the item of row 1 (element 1); the name of row 2 is element 5, the
# quantity after it element 6. Rows are as high as the editor, and the name
# column follows the item column.
editor_line() { printf '^QuorvexMultitext\\t%s\\t1\\t[-0-9,]+\\t' "$1"; }
if wait_for_line "$(editor_line 1)"; then
  echo "ok: the first cell has its editor"
else
  fail "no editor on the first cell:"
  show_program
  exit 1
fi
IFS=, read -r ex ey ew eh <<<"$(grep -P "$(editor_line 1)" "$work/tree" | head -1 | cut -f4)"
cx=$((ex + ew + 10)) cy=$((ey + eh + eh / 2))
DISPLAY=$display xdotool mousemove --sync "$cx" "$cy" click 1
if wait_for_line "$(editor_line 5)"; then
  echo "ok: the click at $cx,$cy put the editor on the second row's name"
else
  fail "no editor on the second row's name after the click at $cx,$cy:"
  show_program
  exit 1
fi
xwin=$(DISPLAY=$display xdotool search --name "^$title\$" | head -1)
DISPLAY=$display xdotool windowfocus --sync "$xwin" type --delay 40 "gears"
wait_for_line "$(editor_line 5)gears" || fail "the editor does not show the typed word"
DISPLAY=$display xdotool key Tab
if wait_for_line "$(editor_line 6)"; then
  echo "ok: Tab moved the editor on to the second row's quantity"
else
  fail "no editor on the second row's quantity after Tab:"
  show_program
fi
mkdir -p "$artifacts"
shot="$artifacts/grid_cells.png"
DISPLAY=$display import -window root "$shot"

# The editor given back at Tab is gone; a click on the name cell again
# makes a new one, which shows what the engine stored in the occurrence.
DISPLAY=$display xdotool mousemove --sync "$cx" "$cy" click 1
if wait_for_line "$(editor_line 5)gears"; then
  echo "ok: the second occurrence of item_name holds the typed word"
else
  fail "the name cell does not show the typed word again:"
  show_program
fi

# A quick click on the push button (press and release at once) while the
# cell's editor has the focus runs its control string, which copies the
# stored name into the static text.
button_line='^Button\t13\t1\t[-0-9,]+\t'
if wait_for_line "$button_line"; then
  IFS=, read -r bx by bw bh <<<"$(grep -P "$button_line" "$work/tree" | head -1 | cut -f4)"
  DISPLAY=$display xdotool mousemove --sync $((bx + bw / 2)) $((by + bh / 2)) mousedown 1 mouseup 1
  if wait_for_line '^Static\t14\t1\t[-0-9,]+\tname gears *$'; then
    echo "ok: a quick click on the button ran it while the editor had the focus"
  else
    fail "the button's quick click did not run it:"
    show_program
  fi
  DISPLAY=$display import -window root "$artifacts/grid_cells_button.png"
  # Every item cell in one colour, the visited first one as the others
  # (sampled right of the texts).
  fills=""
  for row in 0 1 2 3; do
    fills+="$(convert "$artifacts/grid_cells_button.png" -crop "1x1+$((ex + ew - 3))+$((ey + eh / 2 + row * eh))" \
      +repage -format '%[hex:p{0,0}]' info:) "
  done
  if [ "$(tr ' ' '\n' <<<"$fills" | sort -u | grep -c .)" -eq 1 ]; then
    echo "ok: the item cells share one fill ($fills)"
  else
    fail "the item cells differ in fill: $fills"
  fi
else
  fail "no push button"
fi

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

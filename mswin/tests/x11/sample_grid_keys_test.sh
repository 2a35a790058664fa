#!/usr/bin/env bash
# Keys without a character in the sample's stock grid on a real X server:
# formwork.exe runs the sample application; F7 opens the stock grid, whose
# first cell's editor holds "A-100"; Tab takes it to the name "bolts".
# Alt+Down and Alt+Up, which the screen leaves unbound, type nothing into
# the cell (neither "(" nor "&", the characters of their virtual keys, nor
# a Tab) and leave the editor where it is; a letter then still reaches it. On the Delivery combo box Alt+Down
# drops its list down. Screenshots go to ARTIFACT-DIR (sample_grid_keys.png,
# sample_grid_combo.png).
#
# Usage: sample_grid_keys_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
title="Sample Grid Keys $$"
library=demo.lib
source "$(dirname "$0")/test_common.sh"

start_sample_main
press F7
editor='^QuorvexMultitext\t1\t1\t[-0-9,]+\t'
if wait_for_line "${editor}A-100 *\$" && wait_for_line '^ComboBox\t13\t1\t[-0-9,]+\tStandard$'; then
  echo "ok: F7 opened the stock grid with the first cell's editor"
else
  fail "no stock grid with an editor on its first cell:"
  show_program
  exit 1
fi

# Tab takes the editor on to the name "bolts" (12 characters wide, so a
# letter more does not fill it and move on). The keys are followed by a
# letter: once the letter shows, the keys before it have been read too (the
# queue keeps their order).
press Tab
name_editor='^QuorvexMultitext\t2\t1\t[-0-9,]+\t'
wait_for_line "${name_editor}bolts *\$" || fail "Tab did not take the editor on to the name"
press alt+Down alt+Up End
press x
if wait_for_line "${name_editor}boltsx *\$"; then
  echo "ok: Alt+Down and Alt+Up typed nothing; the letter after them reached the cell"
else
  fail "the name cell does not hold boltsx after Alt+Down, Alt+Up, End and x:"
  show_program
fi
mkdir -p "$artifacts"
DISPLAY=$display import -window root "$artifacts/sample_grid_keys.png"

# The combo box: a click gives it the focus and opens its list, Escape
# closes the list; Alt+Down opens it again.
combo_line='^ComboBox\t13\t1\t[-0-9,]+\t'
wait_for_line "$combo_line"
IFS=, read -r cx cy cw ch <<<"$(grep -P "$combo_line" "$work/tree" | head -1 | cut -f4)"
DISPLAY=$display xdotool mousemove --sync $((cx + cw / 3)) $((cy + ch / 2)) click 1
list_shown='^ComboLBox\t[0-9]+\t1\t'
if wait_for_line "$list_shown"; then
  press Escape
  closed=0
  for ((i = 0; i < 600; i++)); do
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null || break
    if grep -qP '^ComboLBox\t[0-9]+\t0\t' "$work/tree"; then closed=1; break; fi
    sleep 0.1
  done
  [ "$closed" = 1 ] || fail "Escape did not close the combo box's list"
  press alt+Down
  if wait_for_line "$list_shown"; then
    echo "ok: Alt+Down dropped the Delivery combo box down"
  else
    fail "Alt+Down did not drop the combo box down:"
    show_program
  fi
else
  fail "a click on the combo box did not open its list:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_grid_combo.png"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

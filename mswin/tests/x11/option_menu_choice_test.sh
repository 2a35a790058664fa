#!/usr/bin/env bash
# Choosing items of an option menu and a combo box with the mouse, on a
# real X server: formwork.exe opens the test screen "mwoptpick" in a
# desktop session; xdotool clicks the option menu showing "Green", then the
# first item of the list that drops down ("Red"); then the drop-down button
# of the combo box showing "Square" and the first item of its list
# ("Circle"); then the push button whose control string copies both
# values, as the engine holds them, into static text fields. wintree reads
# the windows back; the screenshots are kept.
#
# Usage: option_menu_choice_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 artifacts=$5
title="Option Menu Choice $$"
source "$(dirname "$0")/test_common.sh"

start_formwork mwoptpick mwchoice

rect_of() { grep -P "$1" "$work/tree" | head -1 | cut -f4; }

combo_line='^ComboBox\t1\t1\t[-0-9,]+\tGreen$'
shape_line='^ComboBox\t4\t1\t[-0-9,]+\tSquare$'
if wait_for_line "$combo_line" && wait_for_line '^Static\t3\t1\t[-0-9,]+\tnone *$' &&
   wait_for_line "$shape_line" && wait_for_line '^Edit\t1001\t1\t[-0-9,]+\tSquare$' &&
   wait_for_line '^Static\t5\t1\t[-0-9,]+\tnone *$'; then
  echo "ok: the option menu shows \"Green\", the combo box and its edit part \"Square\", the static texts \"none\""
else
  fail "no option menu, combo box or static text window:"
  show_program
  exit 1
fi
IFS=, read -r ox oy ow oh <<<"$(rect_of "$combo_line")"
IFS=, read -r bx by bw bh <<<"$(rect_of '^Button\t2\t1\t')"
mkdir -p "$artifacts"

# The option menu's list drops down under it.
DISPLAY=$display xdotool mousemove --sync $((ox + ow / 2)) $((oy + oh / 2)) click 1
list_line='^ComboLBox\t[-0-9]+\t1\t[-0-9,]+\t'
if wait_for_line "$list_line"; then
  echo "ok: the list dropped down"
else
  fail "no list dropped down after the click on the option menu:"
  show_program
  exit 1
fi
DISPLAY=$display import -window root "$artifacts/option_menu_dropped.png"
IFS=, read -r lx ly lw lh <<<"$(rect_of "$list_line")"
# The first item is the top row of the list.
DISPLAY=$display xdotool mousemove --sync $((lx + lw / 2)) $((ly + 5)) click 1
if wait_for_line '^ComboBox\t1\t1\t[-0-9,]+\tRed$' && ! grep -qP "$list_line" "$work/tree"; then
  echo "ok: the list closed and the option menu shows \"Red\""
else
  fail "the option menu does not show \"Red\" with its list closed:"
  show_program
fi

# The combo box: its drop-down button sits at the right end of the window,
# and its list drops down below it.
IFS=, read -r cx cy cw ch <<<"$(rect_of "$shape_line")"
DISPLAY=$display xdotool mousemove --sync $((cx + cw - 8)) $((cy + ch / 2)) click 1
if wait_for_line "$list_line"; then
  echo "ok: the combo box's list dropped down"
  DISPLAY=$display import -window root "$artifacts/combo_dropped.png"
  IFS=, read -r lx ly lw lh <<<"$(rect_of "$list_line")"
  DISPLAY=$display xdotool mousemove --sync $((lx + lw / 2)) $((ly + 5)) click 1
  if wait_for_line '^ComboBox\t4\t1\t[-0-9,]+\tCircle$' && grep -qP '^Edit\t1001\t1\t[-0-9,]+\tCircle$' "$work/tree" &&
     ! grep -qP "$list_line" "$work/tree"; then
    echo "ok: the list closed and the combo box's edit part shows \"Circle\""
  else
    fail "the combo box does not show \"Circle\" with its list closed:"
    show_program
  fi
else
  fail "no list dropped down after the click on the combo box's button:"
  show_program
fi

# The engine's values: the push button's control string copies them.
DISPLAY=$display xdotool mousemove --sync $((bx + bw / 2)) $((by + bh / 2)) click 1
if wait_for_line '^Static\t3\t1\t[-0-9,]+\tRed *$' && wait_for_line '^Static\t5\t1\t[-0-9,]+\tCircle *$'; then
  echo "ok: the engine holds \"Red\" in the option menu's field and \"Circle\" in the combo box's"
else
  fail "the static texts do not read \"Red\" and \"Circle\":"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/option_menu_chosen.png"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

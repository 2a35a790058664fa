#!/usr/bin/env bash
# Choosing an item of an option menu with the mouse, on a real X server:
# formwork.exe opens the test screen "mwoptpick" in a desktop session;
# xdotool clicks the option menu showing "Green", then the first item of
# the list that drops down ("Red"), then the push button whose control
# string copies the option menu's value, as the engine holds it, into the
# static text field. wintree reads the windows back; the screenshots are
# kept.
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
if wait_for_line "$combo_line" && wait_for_line '^Static\t3\t1\t[-0-9,]+\tnone *$'; then
  echo "ok: the option menu shows \"Green\" and the static text \"none\""
else
  fail "no option menu or static text window:"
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

# The engine's value: the push button's control string copies it.
DISPLAY=$display xdotool mousemove --sync $((bx + bw / 2)) $((by + bh / 2)) click 1
if wait_for_line '^Static\t3\t1\t[-0-9,]+\tRed *$'; then
  echo "ok: the engine holds \"Red\" in the option menu's field"
else
  fail "the static text does not read \"Red\":"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/option_menu_chosen.png"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

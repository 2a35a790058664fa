#!/usr/bin/env bash
# Switching the cards of a tab deck by the keyboard and the mouse on a real
# X server:
# formwork.exe opens the test screen "mwcards" (a deck of three cards, each
# holding one text field at the same place, and a text field off the deck)
# in a desktop session. Only the top card's field stands in front of the
# deck window (wintree lists a window's children from the top of the
# z-order down). xdotool clicks the field off the deck and presses Ctrl+Tab:
# the second card comes up and the cursor onto its field, where a typed word
# lands; a second Ctrl+Tab brings up the third card, and a click on the
# first tab the first card again. Screenshots are kept.
#
# Usage: tab_cards_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 artifacts=$5
title="Tab Cards $$"
source "$(dirname "$0")/test_common.sh"

start_formwork mwcards

deck_line='^SysTabControl32\t-4\t1\t[-0-9,]+\t'
field_line() { printf '^QuorvexMultitext\\t%s\\t[01]\\t[-0-9,]+\\t' "$1"; }
line_of() { grep -nP "$1" "$work/tree" | head -1 | cut -d: -f1; }
# The field of card $1 (fields 4, 5 and 6 lie on cards 1, 2 and 3) stands
# in front of the deck, the other cards' fields behind it.
card_on_top() {
  local deck at field
  deck=$(line_of "$deck_line")
  [ -n "$deck" ] || return 1
  for field in 4 5 6; do
    at=$(line_of "$(field_line $field)")
    [ -n "$at" ] || return 1
    if [ "$field" -eq $(($1 + 3)) ]; then [ "$at" -lt "$deck" ] || return 1
    else [ "$at" -gt "$deck" ] || return 1
    fi
  done
}
wait_for_card() {
  for ((i = 0; i < 600; i++)); do
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null && card_on_top "$1" && return 0
    [ -s "$work/session/app.status" ] && return 1
    sleep 0.1
  done
  return 1
}
mkdir -p "$artifacts"

if wait_for_line "$deck_line" && wait_for_line "$(field_line 7)free" && wait_for_card 1; then
  echo "ok: the deck window shows the first card's field in front"
else
  fail "no deck window with the first card on top:"
  show_program
  exit 1
fi
DISPLAY=$display import -window root "$artifacts/tab_cards_first.png"

# The cursor off the deck: the card keys take the screen's one deck.
IFS=, read -r x y w h <<<"$(grep -P "$(field_line 7)" "$work/tree" | head -1 | cut -f4)"
DISPLAY=$display xdotool mousemove --sync "$((x + 6))" "$((y + h / 2))" click 1
press ctrl+Tab
if wait_for_card 2; then
  echo "ok: Ctrl+Tab brought the second card's field in front of the deck"
else
  fail "the second card's field is not in front after Ctrl+Tab:"
  show_program
fi
DISPLAY=$display xdotool type --delay 40 "typed"
if wait_for_line "$(field_line 5).?typed"; then
  echo "ok: the cursor went onto the second card's field: the typed word is there"
else
  fail "the second card's field does not show the typed word:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/tab_cards_second.png"

press ctrl+Tab
if wait_for_card 3; then
  echo "ok: a second Ctrl+Tab brought the third card up"
else
  fail "the third card's field is not in front after the second Ctrl+Tab:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/tab_cards_third.png"

# A click on the first tab, whatever the tabs' widths at the deck's left edge
# of the tab row, brings the first card back.
IFS=, read -r x y w h <<<"$(grep -P "$deck_line" "$work/tree" | head -1 | cut -f4)"
DISPLAY=$display xdotool mousemove --sync "$((x + 10))" "$((y + 10))" click 1
if wait_for_card 1; then
  echo "ok: a click on the first tab brought the first card back"
else
  fail "the first card's field is not in front after the click on its tab:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/tab_cards_clicked.png"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

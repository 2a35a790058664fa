#!/usr/bin/env bash
# Typing into text fields on a real X server: formwork.exe opens the test
# screen "mwtexts" in a desktop session; xdotool clicks its single-line
# field and types a word, then clicks the word-wrapped field and types a
# paragraph, which the control breaks into lines (the screenshot shows
# them; the breaks themselves are tested natively). wintree reads the fields'
# window texts back; the screenshot is kept.
#
# Usage: text_typing_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 artifacts=$5
title="Text Typing $$"
source "$(dirname "$0")/test_common.sh"

start_formwork mwtexts


single='^QuorvexMultitext\t1\t1\t[-0-9,]+\t'
wrapped='^QuorvexMultitext\t5\t1\t[-0-9,]+\t'
if wait_for_line "${single}Hello" && wait_for_line "$wrapped"; then
  echo "ok: the single-line and the word-wrapped text fields are shown"
else
  fail "no text field windows:"
  show_program
  exit 1
fi

click() {
  local x y w h
  IFS=, read -r x y w h <<<"$(grep -P "$1" "$work/tree" | head -1 | cut -f4)"
  DISPLAY=$display xdotool mousemove --sync "$((x + 6))" "$((y + h / 2))" click 1
}

click "$single"
DISPLAY=$display xdotool type --delay 40 "typed"
if wait_for_line "${single}.?typed"; then
  echo "ok: the typed word reached the single-line field"
else
  fail "the single-line field does not show the typed word:"
  show_program
fi

wait_for_line "$wrapped"
click "$wrapped"
paragraph="The quick brown fox jumps over the lazy dog"
DISPLAY=$display xdotool type --delay 40 "$paragraph"
# The control's text is its lines one after the other (a line keeps the
# blank it breaks after): every word arrives in order.
if wait_for_line "${wrapped}${paragraph}"; then
  echo "ok: the paragraph is typed into the word-wrapped field"
else
  fail "the word-wrapped field does not show the paragraph:"
  show_program
fi

mkdir -p "$artifacts"
shot="$artifacts/text_typing.png"
DISPLAY=$display import -window root "$shot"
# The fields' texts are painted: each field's rectangle holds two colours or more.
for pattern in "$single" "$wrapped"; do
  IFS=, read -r x y w h <<<"$(grep -P "$pattern" "$work/tree" | head -1 | cut -f4)"
  colours=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -format %k info:)
  [ "${colours:-0}" -ge 2 ] && echo "ok: the field at $x,$y is painted ($colours colours)" ||
    fail "the field at $x,$y shows one colour: its text is not painted"
done

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

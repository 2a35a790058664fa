#!/usr/bin/env bash
# A click on a push button runs its control string, on a real X server:
# formwork.exe opens the test screen "mwwidgets" in a desktop session;
# xdotool presses and releases the left button over its plain push button,
# which stands for PF2, whose control string calls a procedure that writes
# "pressed" into the static text field. wintree reads the field's window
# text back; the screenshot is kept.
#
# Usage: button_click_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 artifacts=$5
title="Button Click $$"
source "$(dirname "$0")/test_common.sh"

start_formwork mwwidgets mwpress

# Button texts are centred in the field's length with blanks.
button_line='^Button\t4\t1\t[-0-9,]+\t *Plain *$'
if wait_for_line "$button_line" && wait_for_line '^Static\t7\t1\t[-0-9,]+\tStatic text *$'; then
  echo "ok: the plain push button and the static text are shown"
else
  fail "no push button or static text window:"
  show_program
  exit 1
fi

IFS=, read -r bx by bw bh <<<"$(grep -P "$button_line" "$work/tree" | head -1 | cut -f4)"
[ "$bw" -gt 0 ] && [ "$bh" -gt 0 ] || { fail "the button is $bw x $bh pixels"; exit 1; }
cx=$((bx + bw / 2)) cy=$((by + bh / 2))
DISPLAY=$display xdotool mousemove --sync "$cx" "$cy" mousedown 1 mouseup 1

if wait_for_line '^Static\t7\t1\t[-0-9,]+\tpressed *$'; then
  echo "ok: the click at $cx,$cy ran the button's control string: the static text reads \"pressed\""
else
  fail "the static text did not change after the click at $cx,$cy:"
  cat "$work/tree"
  echo "program status: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
fi

mkdir -p "$artifacts"
shot="$artifacts/button_click.png"
DISPLAY=$display import -window root "$shot"
# The button and the changed text are drawn: each rectangle holds two colours or more.
drawn() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 colours
  colours=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -format %k info:)
  [ "${colours:-0}" -ge 2 ] && echo "ok: the $name is drawn ($colours colours)" || fail "the $name shows one colour"
}
IFS=, read -r sx sy sw sh <<<"$(grep -P '^Static\t7\t1\t' "$work/tree" | head -1 | cut -f4)"
drawn "push button" "$bx" "$by" "$bw" "$bh"
drawn "static text" "$sx" "$sy" "$sw" "$sh"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

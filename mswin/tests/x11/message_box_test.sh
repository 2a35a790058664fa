#!/usr/bin/env bash
# A message box of the engine answered from the keyboard, on a real X
# server: formwork.exe opens the test screen "mwwidgets"; a click on its
# plain push button runs a procedure that shows a box with OK and Cancel
# (Cancel the default button; the engine labels the first "Ok") and writes
# the answer into the static text field. The box's buttons are read with wintree, a screenshot is kept, and
# `xdotool key Return` answers it: the default button, Cancel (2).
#
# Usage: message_box_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY MODULE ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 module=$5 artifacts=$6
title="Message Box $$"
source "$(dirname "$0")/test_common.sh"

start_formwork mwwidgets "$module"

button_line='^Button\t4\t1\t[-0-9,]+\t *Plain *$'
wait_for_line "$button_line" || { fail "no push button:"; show_program; exit 1; }
IFS=, read -r bx by bw bh <<<"$(grep -P "$button_line" "$work/tree" | head -1 | cut -f4)"
DISPLAY=$display xdotool mousemove --sync $((bx + bw / 2)) $((by + bh / 2)) mousedown 1 mouseup 1

ok_line='^Button\t1\t1\t[-0-9,]+\t&?O[Kk]$' cancel_line='^Button\t2\t1\t[-0-9,]+\t&?Cancel$'
if wait_for_line "$ok_line" && wait_for_line "$cancel_line" &&
   wait_for_line '^#32770\t[-0-9]+\t1\t[-0-9,]+\tX11 Message$'; then
  echo "ok: the message box shows its title and the buttons OK and Cancel"
else
  fail "no message box with OK and Cancel:"
  show_program
  exit 1
fi
IFS=, read -r ox oy ow oh <<<"$(grep -P "$ok_line" "$work/tree" | head -1 | cut -f4)"
IFS=, read -r cx cy cw ch <<<"$(grep -P "$cancel_line" "$work/tree" | head -1 | cut -f4)"
[ "$ow" -ge 70 ] && [ "$cw" -ge 70 ] && echo "ok: the buttons are $ow and $cw wide" ||
  fail "the buttons are $ow and $cw pixels wide"
[ "$oy" -eq "$cy" ] && [ "$cx" -gt $((ox + ow)) ] && echo "ok: Cancel is right of OK, $((cx - ox - ow)) apart" ||
  fail "the buttons are not in a row: OK $ox,$oy Cancel $cx,$cy"

mkdir -p "$artifacts"
shot="$artifacts/message_box.png"
DISPLAY=$display import -window root "$shot"
colours=$(convert "$shot" -crop "${cw}x${ch}+${cx}+${cy}" +repage -format %k info:)
[ "${colours:-0}" -ge 2 ] && echo "ok: the Cancel button is drawn ($colours colours)" || fail "the Cancel button shows one colour"

DISPLAY=$display xdotool key Return
if wait_for_line '^Static\t7\t1\t[-0-9,]+\tanswer 2 *$'; then
  echo "ok: Return chose the default button: the static text reads \"answer 2\""
else
  fail "the static text did not show the answer:"
  show_program
fi
grep -qP '\tX11 Message$' "$work/tree" && fail "the message box is still up"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

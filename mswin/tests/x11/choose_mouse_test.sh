#!/usr/bin/env bash
# Choosing values by mouse on a real X server: formwork.exe opens the test
# screen "mwchoose" in a desktop session; xdotool drags the thumb of its
# horizontal slider to the right and clicks the second item of its list
# box (a single-selection group), then clicks the push button whose control
# string copies the slider field's value and the group's selection into two
# static texts. wintree reads the windows back; the screenshots are kept.
#
# Usage: choose_mouse_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 artifacts=$5
title="Choose By Mouse $$"
source "$(dirname "$0")/test_common.sh"

start_formwork mwchoose mwchoose_copy

rect() { grep -P "$1" "$work/tree" | head -1 | cut -f4; }

slider='^QuorvexSlider\t1\t1\t[-0-9,]+\t'
bar='^msctls_trackbar32\t101\t1\t'
list='^ListBox\t2\t1\t'
button='^Button\t8\t1\t[-0-9,]+\t *Copy *$'
level_text='^Static\t6\t1\t[-0-9,]+\t'
pick_text='^Static\t7\t1\t[-0-9,]+\t'
if wait_for_line "${slider}0 *$" && wait_for_line "$bar" && wait_for_line "$list" && wait_for_line "$button"; then
  echo "ok: the slider at 0, its trackbar, the list box and the push button are shown"
else
  fail "the screen's widgets are missing:"
  show_program
  exit 1
fi

mkdir -p "$artifacts"
DISPLAY=$display import -window root "$artifacts/choose_mouse_before.png"

# The thumb sits at the left end of the channel (value 0): pressed there and
# dragged to two thirds of the bar.
IFS=, read -r tx ty tw th <<<"$(rect "$bar")"
[ "${tw:-0}" -gt 40 ] && [ "${th:-0}" -gt 0 ] || { fail "the trackbar is ${tw}x${th} pixels"; show_program; exit 1; }
from_x=$((tx + 12)) mid_y=$((ty + th / 2)) to_x=$((tx + tw * 2 / 3))
DISPLAY=$display xdotool mousemove --sync "$from_x" "$mid_y" mousedown 1
for step in 1 2 3 4; do
  DISPLAY=$display xdotool mousemove --sync "$((from_x + (to_x - from_x) * step / 4))" "$mid_y"
done
DISPLAY=$display xdotool mouseup 1
if wait_for_line "${slider}[1-9][0-9]* *$"; then
  value=$(grep -P "$slider" "$work/tree" | head -1 | cut -f5 | tr -d ' ')
  echo "ok: the drag from $from_x to $to_x moved the slider to $value"
else
  fail "the slider still shows 0 after the drag:"
  show_program
  value=""
fi
if [ -n "$value" ] && [ "$value" -gt 20 ] && [ "$value" -lt 95 ]; then
  echo "ok: $value lies where the thumb was dropped"
else
  fail "the slider's value ${value:-none} does not lie between 20 and 95"
fi

# The second item: half a row and a bit below the first row's middle
# (rows are 12 to 24 pixels high at any font the prefix gives).
IFS=, read -r lx ly lw lh <<<"$(rect "$list")"
DISPLAY=$display xdotool mousemove --sync "$((lx + 10))" "$((ly + 24))" click 1
DISPLAY=$display import -window root "$artifacts/choose_mouse_picked.png"

IFS=, read -r bx by bw bh <<<"$(rect "$button")"
DISPLAY=$display xdotool mousemove --sync "$((bx + bw / 2))" "$((by + bh / 2))" click 1
if wait_for_line "${level_text}level ${value} *$" && wait_for_line "${pick_text}pick 0100 *$"; then
  echo "ok: the fields changed: \"level $value\" and \"pick 0100\" (the second item alone)"
else
  fail "the copied texts do not show the slider's value and the second item:"
  show_program
fi

shot="$artifacts/choose_mouse.png"
DISPLAY=$display import -window root "$shot"
# The slider and the list are painted: each rectangle holds two colours or more.
drawn() {
  local name=$1 x y w h colours
  IFS=, read -r x y w h <<<"$2"
  colours=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -format %k info:)
  [ "${colours:-0}" -ge 2 ] && echo "ok: the $name is drawn ($colours colours)" || fail "the $name shows one colour"
}
drawn "trackbar" "$(rect "$bar")"
drawn "list box" "$(rect "$list")"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

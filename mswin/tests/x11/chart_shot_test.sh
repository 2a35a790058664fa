#!/usr/bin/env bash
# A chart on a form as a user sees it: formwork.exe opens the sample's chart
# screen in a desktop session; wintree lists its chart window (class
# "graphchart", control id -2) shown inside the form, and the screenshot
# shows the chart library's picture there: a white ground and the bars of
# the quarter's sales in the chart's bright red, standing on the lower half. The screenshot goes to ARTIFACT-DIR/chart.png.
#
# Usage: chart_shot_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
title="Chart Shot $$"
library=demo.lib
source "$(dirname "$0")/test_common.sh"

start_formwork chart
if wait_for_line "^graphchart\t-2\t1\t[-0-9,]+"; then
  echo "ok: the chart window is shown"
else
  fail "no chart window:"
  show_program
  exit 1
fi
chart=$(grep -P '^graphchart\t-2\t1\t' "$work/tree" | head -1)
form=$(grep -P '^zuvform\t0\t1\t' "$work/tree" | tail -1)
IFS=, read -r x y w h <<<"$(cut -f4 <<<"$chart")"
IFS=, read -r fx fy fw fh <<<"$(cut -f4 <<<"$form")"
if [ "$x" -ge "$fx" ] && [ "$y" -ge "$fy" ] && [ $((x + w)) -le $((fx + fw)) ] && [ $((y + h)) -le $((fy + fh)) ] &&
   [ "$w" -gt 100 ] && [ "$h" -gt 100 ]; then
  echo "ok: the chart window lies in the form at $x,$y,$w,$h"
else
  fail "the chart window $x,$y,$w,$h is not inside the form $fx,$fy,$fw,$fh"
fi

mkdir -p "$artifacts"
shot="$artifacts/chart.png"
count_red() {  # pixels of a bright red (as the driver's palette has it) in a part of the screen
  convert "$shot" -crop "$1" +repage -fx '(r>0.78 && g<0.4 && b<0.4) ? 1 : 0' \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The picture reaches the X server with the program's next messages: the
# screen is read until the chart's red shows (or a generous bound).
red=0
for ((i = 0; i < 200; i++)); do
  DISPLAY=$display import -window root "$shot"
  red=$(count_red "${w}x${h}+${x}+${y}")
  [ "${red:-0}" -gt 200 ] && break
  sleep 0.1
done
[ "${red:-0}" -gt 200 ] && echo "ok: the chart shows $red pixels of its bright red" ||
  fail "the chart window shows ${red:-0} pixels of bright red"
lower=$(count_red "${w}x$((h / 2))+${x}+$((y + h / 2))")
[ "$lower" -gt $((red / 2)) ] && echo "ok: the bars stand on the lower half ($lower of $red)" ||
  fail "only $lower of $red red pixels on the lower half"
corner=$(convert "$shot" -format "%[fx:p{$((x + 2)),$((y + 2))}.r>0.9 && p{$((x + 2)),$((y + 2))}.g>0.9 && p{$((x + 2)),$((y + 2))}.b>0.9]" info:)
[ "$corner" = 1 ] && echo "ok: the chart's ground is white" ||
  fail "the chart's corner is $(convert "$shot" -format "%[hex:p{$((x + 2)),$((y + 2))}]" info:), not white"
[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The sample's main screen with its labels on a real X server: formwork.exe
# runs the sample application in a desktop session; wintree lists each of
# the screen's display texts as a visible static window (control id 0) of
# the base screen's form window, in the screen's order from top to bottom,
# and the screenshot shows text drawn inside each label's rectangle.
#
# Usage: sample_labels_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
title="Sample Labels $$"
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
printf '[Stelmaran Options]\r\nFrameTitle=%s\r\nStartupState=Normal\r\nNormalPosition=40 30\r\nNormalSize=900 600\r\n' \
  "$title" >"$work/session/prefix/drive_c/windows/formwork.ini"

cd "$work"
# TERM as a Unix shell passes it through Wine: the window program still
# takes the driver's keys, not that terminal's key file.
SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS=demo.lib SMINITVORL=accounts TERM=xterm \
  bash "$session" run "$work/session" "$formwork" main

labels=("formwork sample application" "Customer" "City" "Balance"
        "F1 help  F2 details  F3 raise  F4 cards  F5 customers" "F6 orders  F7 stock grid  F10 menu  ESC exit")
if wait_for_line "^Static\t0\t1\t[-0-9,]+\tF6 orders  F7 stock grid  F10 menu  ESC exit\$"; then
  echo "ok: the labels are shown"
else
  fail "no label windows:"
  cat "$work/tree" 2>/dev/null
  echo "program status: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
  exit 1
fi

form=$(grep -P '^zuvform\t0\t1\t' "$work/tree" | head -1)
IFS=, read -r fx fy fw fh <<<"$(cut -f4 <<<"$form")"
mkdir -p "$artifacts"
shot="$artifacts/sample_labels.png"
DISPLAY=$display import -window root "$shot"

previous_y=-1
for text in "${labels[@]}"; do
  line=$(grep -P "^Static\t0\t1\t[-0-9,]+\t\Q$text\E\$" "$work/tree" | head -1)
  if [ -z "$line" ]; then
    fail "no visible static window \"$text\""
    continue
  fi
  IFS=, read -r x y w h <<<"$(cut -f4 <<<"$line")"
  # Inside the form window, below the label before it.
  if [ "$x" -ge "$fx" ] && [ "$y" -ge "$fy" ] && [ $((x + w)) -le $((fx + fw)) ] && [ $((y + h)) -le $((fy + fh)) ]; then
    echo "ok: \"$text\" lies in the form at $x,$y,$w,$h"
  else
    fail "\"$text\" at $x,$y,$w,$h is outside the form $fx,$fy,$fw,$fh"
  fi
  [ "$y" -ge "$previous_y" ] || fail "\"$text\" at y $y is above the label before it ($previous_y)"
  previous_y=$y
  # The text is drawn: the label's rectangle holds two colours or more.
  colours=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -format %k info:)
  [ "${colours:-0}" -ge 2 ] && echo "ok: \"$text\" is drawn ($colours colours)" || fail "\"$text\" shows one colour"
done

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"

# Arrow keys move on the screen and F2 opens the details window above it.
press Down
press Up
press F2
if wait_for_line "^Static\t0\t1\t[-0-9,]+\tCustomer details\$"; then
  echo "ok: F2 opens the details window"
else
  fail "no details window after F2: $(cat "$work/tree")"
fi
DISPLAY=$display import -window root "$artifacts/sample_details.png"
[ -s "$work/session/app.status" ] && fail "the program ended on the keys with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still runs after the arrow and function keys"
[ "$failures" -eq 0 ]

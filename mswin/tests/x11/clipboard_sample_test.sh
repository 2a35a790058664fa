#!/usr/bin/env bash
# The clipboard and the text drag on a real X server, on the sample's main
# screen: another process (clippeer.exe) puts a text on the clipboard; in
# the Customer field Ctrl+A and Ctrl+V paste it over the name; Ctrl+A and
# Ctrl+C copy it back, and the other process reads it with the "Link"
# format offered beside the text. Then the selected name is dragged with
# the mouse into the City field, which takes it (a move: the Customer field
# is left empty). The screenshot is kept.
#
# Usage: clipboard_sample_test.sh WINTREE.EXE CLIPPEER.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 clippeer=$2 formwork=$3 share=$4 artifacts=$5
title="Sample Clipboard $$"
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
printf '[Stelmaran Options]\r\nFrameTitle=%s\r\nStartupState=Normal\r\nNormalPosition=0 0\r\nNormalSize=900 600\r\n' \
  "$title" >"$work/session/prefix/drive_c/windows/formwork.ini"
cd "$work" || exit 1
env -u TERM SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS=demo.lib SMINITVORL=accounts \
  bash "$session" run "$work/session" "$formwork" main

peer() { bash "$session" exec "$work/session" "$clippeer" "$@"; }
x11() { DISPLAY=$display xdotool "$@"; }

customer='^QuorvexMultitext\t1\t1\t[-0-9,]+\t'
city='^QuorvexMultitext\t2\t1\t[-0-9,]+\t'
if wait_for_line "${customer}Ada Lovelace" && wait_for_line "${city}London"; then
  echo "ok: the Customer and City fields are shown"
else
  fail "no Customer and City fields:"
  show_program
  exit 1
fi
IFS=, read -r cx cy cw ch <<<"$(grep -P "$customer" "$work/tree" | head -1 | cut -f4)"
IFS=, read -r tx ty tw th <<<"$(grep -P "$city" "$work/tree" | head -1 | cut -f4)"

peer put "Grace Hopper" || fail "the other process could not set the clipboard"
x11 mousemove --sync $((cx + 5)) $((cy + ch / 2)) click 1
x11 key --delay 100 ctrl+a ctrl+v
if wait_for_line "${customer}Grace Hopper *$"; then
  echo "ok: the other process's text was pasted over the name"
else
  fail "the Customer field does not show the pasted text: $(grep -P "$customer" "$work/tree")"
fi

peer put "something else" >/dev/null
x11 key --delay 100 ctrl+a ctrl+c
copied=""
for ((i = 0; i < 600; i++)); do
  copied=$(peer get 2>/dev/null)
  [ "$copied" = "Grace Hopper" ] && break
  sleep 0.1
done
[ "$copied" = "Grace Hopper" ] && echo "ok: the other process reads the copied name" ||
  fail "the other process reads '$copied', not the copied name"
formats=$(peer formats)
grep -qx "CF_TEXT" <<<"$formats" && grep -qx "Link" <<<"$formats" && echo "ok: text and Link are offered" ||
  fail "the formats offered are: $(tr '\n' ' ' <<<"$formats")"

# The selection dragged into the City field in a few steps.
x11 mousemove --sync $((cx + 10)) $((cy + ch / 2)) mousedown 1
for step in 1 2 3 4 5 6; do
  x11 mousemove --sync $((cx + 10 + (tx + 10 - cx - 10) * step / 6)) $((cy + ch / 2 + (ty - cy) * step / 6))
done
x11 mouseup 1
if wait_for_line "${city}.*Grace Hopper"; then
  echo "ok: the dragged name reached the City field"
else
  fail "the City field does not show the dragged name: $(grep -P "$city" "$work/tree")"
fi
grep -qP "${customer} *$" "$work/tree" && echo "ok: the name moved out of the Customer field" ||
  fail "the Customer field still holds: $(grep -P "$customer" "$work/tree")"

mkdir -p "$artifacts"
DISPLAY=$display import -window root "$artifacts/clipboard_sample.png"
[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

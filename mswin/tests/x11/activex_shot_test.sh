#!/usr/bin/env bash
# The test control painting in its widget, on a real X server: the bridges'
# test components are registered in the session's prefix, formwork.exe opens
# the test screen "mwactivex", whose ActiveX widget shows "FwTest.ActiveX"
# with its caption from the widget's stored assignments. wintree finds the
# container ("QuorvexActiveX") and the control's window inside it with the
# caption; the screenshot shows the control's blue with the caption drawn on
# it.
#
# Usage: activex_shot_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR LIBRARY COMPONENTS.DLL ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 library=$4 components=$5 artifacts=$6
title="ActiveX Shot $$"
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
dll="Z:$(printf '%s' "$components" | tr '/' '\\')"
if bash "$session" exec "$work/session" regsvr32 /s "$dll" >"$work/regsvr.out" 2>&1; then
  echo "ok: the test components are registered"
else
  fail "regsvr32 could not register $components:"
  cat "$work/regsvr.out"
  exit 1
fi
printf '[Stelmaran Options]\r\nFrameTitle=%s\r\nStartupState=Normal\r\nNormalPosition=0 0\r\nNormalSize=900 700\r\n' \
  "$title" >"$work/session/prefix/drive_c/windows/formwork.ini"
cd "$work" || exit 1
env -u TERM SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS="$library" \
  bash "$session" run "$work/session" "$formwork" mwactivex

control_line='^FwTestActiveXWindow\t[-0-9]+\t1\t[-0-9,]+\tShown in place$'
if wait_for_line '^QuorvexActiveX\t2\t1\t' && wait_for_line "$control_line"; then
  echo "ok: the container and the control's window with its caption are shown"
else
  fail "no container or control window:"
  show_program
  exit 1
fi
IFS=, read -r cx cy cw ch <<<"$(grep -P "$control_line" "$work/tree" | head -1 | cut -f4)"
IFS=, read -r ox oy ow oh <<<"$(grep -P '^QuorvexActiveX\t2\t1\t' "$work/tree" | head -1 | cut -f4)"
[ "$cw" -gt 0 ] && [ "$ch" -gt 0 ] || { fail "the control's window is $cw x $ch pixels"; exit 1; }
# The control fills the container's client area.
if [ "$cx" -ge "$ox" ] && [ "$cy" -ge "$oy" ] && [ $((cx + cw)) -le $((ox + ow)) ] && [ $((cy + ch)) -le $((oy + oh)) ] &&
   [ $((cw * 10)) -ge $((ow * 9)) ]; then
  echo "ok: the control's window ($cw x $ch at $cx,$cy) fills its container ($ow x $oh at $ox,$oy)"
else
  fail "the control's window ($cw x $ch at $cx,$cy) does not fill its container ($ow x $oh at $ox,$oy)"
fi

mkdir -p "$artifacts"
shot="$artifacts/activex_control.png"
DISPLAY=$display import -window root "$shot"
# Its blue at the left edge, and the caption's yellow somewhere on it.
left=$(convert "$shot" -crop "1x1+$((cx + 2))+$((cy + ch / 2))" +repage -format '%[hex:p{0,0}]' info:)
[ "${left:0:6}" = 0040FF ] && echo "ok: the control paints its blue ($left)" || fail "the control's left edge is $left, not 0040FF"
yellow=$(convert "$shot" -crop "${cw}x${ch}+${cx}+${cy}" +repage -fill black +opaque '#FFFF00' -fill white -opaque '#FFFF00' \
  -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "${yellow:-0}" -gt 0 ] && echo "ok: the caption is drawn ($yellow yellow pixels)" || fail "no caption drawn on the control"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

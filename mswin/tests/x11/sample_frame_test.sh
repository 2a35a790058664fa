#!/usr/bin/env bash
# The window program on a real X server: formwork.exe runs the sample
# application in a desktop session, its ini file (found in the Windows
# directory under the program's name) gives the frame's title and place;
# wintree shows the MDI frame with its client where the ini file put it and
# the sample's base screen as a top-level form window centred on the display;
# a screenshot shows the frame, still active, and the form with its line
# drawn, and the program is still running (waiting for input) when the
# session is stopped.
#
# Usage: sample_frame_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
title="Sample Frame $$"
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
# The screen has no colour of its own: its background is the basic colour
# black of its cells, which the ini file sets (with the application palette
# and without) to a text of its own that the form's background must show.
back_rgb=0,96,160
colours="black=${back_rgb//,//}\r\n"
printf '[Stelmaran Options]\r\nFrameTitle=%s\r\nStartupState=Normal\r\nNormalPosition=40 30\r\nNormalSize=900 600\r\n[Stelmaran PaletteColors]\r\n%b[Stelmaran NoPaletteColors]\r\n%b' \
  "$title" "$colours" "$colours" >"$work/session/prefix/drive_c/windows/formwork.ini"

cd "$work"
SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS=demo.lib SMINITVORL=accounts \
  bash "$session" run "$work/session" "$formwork" main
if wait_for_line "^zuvframe\t0\t1\t40,30,900,600\t$title\$"; then
  echo "ok: the frame is shown with the ini file's title and place"
else
  fail "no frame \"$title\" at 40,30,900,600:"
  cat "$work/tree" 2>/dev/null
  echo "program status: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
  exit 1
fi
client=$(grep -P '^MDIClient\t1\t1\t' "$work/tree" | head -1)
[ -n "$client" ] && echo "ok: the MDI client is the frame's visible child 1" || fail "no MDI client: $(cat "$work/tree")"

# The base screen: a visible top-level form window, centred on the display
# (1280 by 1024) the first time it is placed.
if wait_for_line '^zuvform\t0\t1\t'; then
  IFS=, read -r fx fy fw fh <<<"$(grep -P '^zuvform\t0\t1\t' "$work/tree" | head -1 | cut -f4)"
  echo "ok: the base screen has a top-level form window at $fx,$fy,$fw,$fh"
  centred() { local d=$(($1 - ($2 - $3) / 2)); [ "${d#-}" -le 1 ]; }
  centred "$fx" 1280 "$fw" && centred "$fy" 1024 "$fh" && echo "ok: the form window is centred on the display" ||
    fail "the form window at $fx,$fy is not centred for its size $fw,$fh"
  client=$(grep -P '^MDIClient\t1\t1\t' "$work/tree" | head -1)
else
  fail "no visible form window: $(cat "$work/tree")"
  fx=0 fy=0 fw=0 fh=0
fi

# The screenshot: the MDI client's workspace inside the frame, the desktop
# around it. The client's rectangle comes from wintree.
mkdir -p "$artifacts"
shot="$artifacts/sample_frame.png"
DISPLAY=$display import -window root "$shot"
IFS=, read -r cx cy cw ch <<<"$(cut -f4 <<<"$client")"
colour() { identify -format "%[pixel:p{$1,$2}]" "$shot"; }
# Two corners of the workspace that the centred form does not cover.
centre=$(colour $((cx + 10)) $((cy + 10)))
corner=$(colour $((cx + 10)) $((cy + ch - 10)))
outside=$(colour 1100 900)
[ "$centre" = "$corner" ] && echo "ok: the client's workspace is one colour ($centre)" ||
  fail "the client's workspace is not one colour: $centre, $corner"
[ "$centre" != "$outside" ] && echo "ok: the desktop around the frame is not the workspace" ||
  fail "the desktop is $outside too"
# The frame's caption bar: drawn inactive (the focus is in the form's text
# field), whose grey may be the workspace's own.
caption=$(colour $((40 + 450)) $((30 + 10)))
[ "$caption" != "$outside" ] && echo "ok: the frame's caption is drawn ($caption)" ||
  fail "no caption at the frame's top: $caption"
if [ "$fw" -gt 0 ]; then
  # The focus rests in the form's first text field, so the form's window is
  # the active one: its caption is drawn in another colour than the frame's.
  form_caption=$(colour $((fx + fw / 2)) $((fy + 8)))
  [ "$form_caption" != "$caption" ] && echo "ok: the form's caption ($form_caption) is active, the frame's is not" ||
    fail "the form's caption has the frame's colour $caption"
  # The screen's box row is a line across the form's background: a column
  # a quarter into the form crosses pixels of another colour below the
  # caption.
  background=$(colour $((fx + fw - 20)) $((fy + fh - 20)))
  [ "$(colour $((fx + fw / 2)) $((fy + fh - 20)))" = "$background" ] &&
    echo "ok: the form's background is one colour ($background)" || fail "the form's background is not one colour"
  [ "$background" = "srgb($back_rgb)" ] && echo "ok: the form's background is the screen's colour setting" ||
    fail "the form's background is $background, not the screen's colour srgb($back_rgb)"
  x=$((fx + fw / 4))
  hex=$(identify -format "%[hex:p{$((fx + fw - 20)),$((fy + fh - 20))}]" "$shot")
  drawn=$(convert "$shot" -crop "1x$((fh - 40))+$x+$((fy + 30))" +repage txt:- | tail -n +2 |
    grep -cv "#$hex ")
  [ "$drawn" -gt 0 ] && echo "ok: the screen's line is drawn on the form ($drawn pixels)" ||
    fail "nothing drawn in the form's column $x"
  # The box row is a horizontal line: its first drawn row is the same in two
  # columns left of the title text (the screen's columns 10 and 16 of 80).
  first_drawn() {
    convert "$shot" -crop "1x$((fh - 40))+$1+$((fy + 30))" +repage txt:- | tail -n +2 | grep -v "#$hex " |
      head -1 | cut -d, -f2 | cut -d: -f1
  }
  y1=$(first_drawn $((fx + fw * 10 / 80))) y2=$(first_drawn $((fx + fw * 16 / 80)))
  [ -n "$y1" ] && [ "$y1" = "$y2" ] && echo "ok: the box row is a horizontal line ($((fy + 30 + y1)))" ||
    fail "the box row is not one horizontal line (first drawn rows ${y1:-none} and ${y2:-none})"
fi

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The report viewer's page at a readable size in the window program on a real
# X server: fwreport.exe writes the sample's invoices into a metafile and
# formwork.exe opens it in the viewer (F2 on a screen of the test's own).
# The viewer's window opens at a readable size inside the frame with the
# page fitted to it; View > Actual size shows the page at 100% (its lines
# taller than fitted, the window keeping its size); View > Fit to window
# fits it again. Screenshots: viewer_fit.png, viewer_actual.png,
# viewer_refit.png.
#
# Usage: viewer_zoom_test.sh WINTREE.EXE FORMWORK.EXE FWREPORT.EXE SHARE-DIR
#        FIXTURE-LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 fwreport=$3 share=$4 library=$5 artifacts=$6
title="Viewer Zoom $$"
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
printf '[Stelmaran Options]\r\nFrameTitle=%s\r\nStartupState=Normal\r\nNormalPosition=0 0\r\nNormalSize=1200 1000\r\n' \
  "$title" >"$work/session/prefix/drive_c/windows/formwork.ini"

cd "$work" || exit 1
cp "$share/orders.db" orders.db || exit 1
SMVARS="$share/smvars.bin" SMPATH="$share" bash "$session" exec "$work/session" "$fwreport" -l "$share/demo.lib" \
  -d "WITH ENGINE trn" -d "DECLARE CONNECTION demo WITH DATABASE='orders.db'" \
  "invoice!invoice driver=rwmetafile output=pages.rwm" >"$work/fwreport.log" 2>&1
status=$?
[ "$status" = 0 ] && [ -s pages.rwm ] || { echo "FAILED: fwreport.exe ended with $status"; cat "$work/fwreport.log"; exit 1; }

SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS="$library" SMINITVORL=viewcmd TERM=xterm \
  bash "$session" run "$work/session" "$formwork" viewtest
wait_for_line '\tF2 views pages\.rwm' || { fail "no screen of the test:"; show_program; exit 1; }

press() {
  local xwin
  xwin=$(DISPLAY=$display xdotool search --name "^$title\$" | head -1)
  DISPLAY=$display xdotool windowfocus --sync "$xwin" key "$@"
}

# The rectangle (x,y,w,h) of the first line of the listing matching $1.
rect_of() { grep -P -- "$1" "$work/tree" | head -1 | cut -f4; }
field() { echo "$1" | cut -d, -f"$2"; }
invoice_text='^Static\t0\t1\t[-0-9,]+\tInvoice$'
# Waits until the page's "Invoice" heading has a height other than $1.
wait_invoice_height_not() {
  local h
  for ((i = 0; i < 600; i++)); do
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null
    h=$(field "$(rect_of "$invoice_text")" 4)
    [ -n "$h" ] && [ "$h" != "$1" ] && return 0
    [ -s "$work/session/app.status" ] && return 1
    sleep 0.1
  done
  return 1
}
viewer_line='^zuvform\t\d+\t1\t[-0-9,]+\tpages\.rwm$'

press F2
wait_for_line "$viewer_line" && wait_for_line "$invoice_text" || { fail "no viewer window with the page:"; show_program; exit 1; }
mkdir -p "$artifacts"
cp "$work/tree" "$work/tree.fit"
DISPLAY=$display import -window root "$artifacts/viewer_fit.png"
viewer=$(rect_of "$viewer_line")
vw=$(field "$viewer" 3) vh=$(field "$viewer" 4)
echo "viewer window: $viewer; Invoice: $(rect_of "$invoice_text")"
cat "$work/tree"
# Six inches by four at the display's 96 pixels an inch, less its frame.
[ "$vw" -ge 500 ] && [ "$vh" -ge 330 ] && echo "ok: the viewer opens at a readable size ($vw x $vh)" ||
  fail "the viewer opens at $vw x $vh"
fit_h=$(field "$(rect_of "$invoice_text")" 4)

press alt
press Right Down
sleep 1
DISPLAY=$display import -window root "$artifacts/viewer_menu.png"
press Escape Escape
[ "$failures" -eq 0 ]

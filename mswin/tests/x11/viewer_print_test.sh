#!/usr/bin/env bash
# The window program prints from its report viewer on a Wine printer:
# fwreport.exe writes every order's invoice of the sample (one a page) into a
# metafile; a PostScript printer whose port is a file is added to the
# session's prefix and made the default printer; formwork.exe, its first keys
# played back, opens the metafile in the viewer from a small screen of the
# test's own (PF2) and prints it (APP2: the default printer, taken at
# start-up without a dialog). Once the printed file is whole, ESC closes the
# viewer and ESC leaves the program (typed only then: a key waiting while the
# report prints cancels it). The host renders the file with ghostscript: a
# page for each order, each with ink, each the invoice of its order.
#
# Usage: viewer_print_test.sh WINTREE.EXE ADDPRINTER.EXE FORMWORK.EXE
#        FWREPORT.EXE SHARE-DIR FIXTURE-LIBRARY ORDERS.SQL ARTIFACT-DIR
# Status 77 (skipped) when the X server, its tools or ghostscript are missing.
set -u
wintree=$1 addprinter=$2 formwork=$3 fwreport=$4 share=$5 library=$6 orders_sql=$7 artifacts=$8
title="Viewer Print $$"
source "$(dirname "$0")/test_common.sh"
command -v gs >/dev/null || { echo "skipped: ghostscript is missing"; exit 77; }

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
printf '[Stelmaran Options]\r\nFrameTitle=%s\r\nStartupState=Normal\r\nNormalPosition=0 0\r\nNormalSize=1200 1000\r\n' \
  "$title" >"$work/session/prefix/drive_c/windows/formwork.ini"

cd "$work" || exit 1
printed="$work/printed.ps"
bash "$session" exec "$work/session" "$addprinter" "FW Viewer PostScript" "Z:${printed//\//\\}" >addprinter.log 2>&1 ||
  { echo "FAILED: the printer could not be added"; cat addprinter.log; exit 1; }

cp "$share/orders.db" orders.db || exit 1
SMVARS="$share/smvars.bin" SMPATH="$share" bash "$session" exec "$work/session" "$fwreport" -l "$share/demo.lib" \
  -d "WITH ENGINE trn" -d "DECLARE CONNECTION demo WITH DATABASE='orders.db'" \
  "invoice!invoice driver=rwmetafile output=pages.rwm" >"$work/fwreport.log" 2>&1
status=$?
[ "$status" = 0 ] && [ -s pages.rwm ] || { echo "FAILED: fwreport.exe ended with $status"; cat "$work/fwreport.log"; exit 1; }

printf 'PF2 APP2\n' >keys.txt
SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS="$library" SMINITVORL=viewcmd TERM=xterm FORMWORK_PLAYBACK=keys.txt \
  bash "$session" run "$work/session" "$formwork" viewtest

program_state() {
  echo "program status: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
}

# The printed file, whole: the spooler copies the job to the port when the
# document ends.
whole=0
for ((i = 0; i < 1200; i++)); do
  if [ -s "$printed" ] && tail -c 200 "$printed" | grep -q '%%EOF'; then
    whole=1
    break
  fi
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
[ "$whole" = 1 ] || { echo "FAILED: nothing was printed to $printed"; program_state; exit 1; }
echo "ok: the viewer printed $(stat -c %s "$printed") bytes of PostScript"
if wait_for_line "^zuvform\t\d+\t1\t[\d,]+\tpages\.rwm\$"; then
  echo "ok: the viewer is still open on pages.rwm"
else
  fail "no viewer window titled pages.rwm after printing:"
  cat "$work/tree"
  program_state
fi
mkdir -p "$artifacts"
DISPLAY=$display import -window root "$artifacts/viewer_printed.png"

# ESC closes the viewer, ESC again leaves the program.
press Escape
for ((i = 0; i < 600; i++)); do
  bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null || break
  grep -qP '\tpages\.rwm$' "$work/tree" || break
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
press Escape
for ((i = 0; i < 600; i++)); do
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
[ "$(cat "$work/session/app.status" 2>/dev/null)" = 0 ] && echo "ok: the program ends with status 0" ||
  fail "the program did not end with 0: $(cat "$work/session/app.status" 2>/dev/null || echo running)"

head -c 10 "$printed" | grep -q '^%!PS-Adobe' || fail "the printed file is no PostScript"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r72 -sOutputFile="$work/page%02d.png" "$printed" ||
  { echo "FAILED: ghostscript could not render the printed file"; exit 1; }
mapfile -t ids < <(grep -oE '^INSERT INTO orders VALUES \([0-9]+' "$orders_sql" | grep -oE '[0-9]+$')
pages=$(ls "$work"/page*.png 2>/dev/null | wc -l)
[ "${#ids[@]}" -gt 0 ] || { echo "FAILED: no orders in $orders_sql"; exit 1; }
[ "$pages" -eq "${#ids[@]}" ] && echo "ok: $pages pages, one for each order" ||
  fail "ghostscript rendered $pages pages for ${#ids[@]} orders"
cp "$work/page01.png" "$artifacts/viewer_printed_page1.png" 2>/dev/null
for page in "$work"/page*.png; do
  min=$(convert "$page" -format '%[fx:int(255*minima)]' info:) || { fail "ImageMagick could not read $page"; continue; }
  # The sample's texts print in its light grey (0.66), as on the PostScript
  # driver: ink is anything well below white.
  [ "$min" -lt 200 ] || fail "$(basename "$page") has no ink"
done
# Each page is the invoice of one order, in the orders' order.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile="$work/page%02d.txt" "$printed" 2>/dev/null ||
  fail "ghostscript could not read the printed texts"
for ((i = 0; i < ${#ids[@]} && i < pages; i++)); do
  text=$(cat "$work/page$(printf %02d $((i + 1))).txt" 2>/dev/null)
  if printf '%s' "$text" | grep -q 'Invoice' && printf '%s' "$text" | grep -qw "${ids[$i]}"; then
    echo "ok: page $((i + 1)) is the invoice of order ${ids[$i]}"
  else
    fail "page $((i + 1)) is not the invoice of order ${ids[$i]}: $text"
  fi
done
[ "$failures" -eq 0 ]

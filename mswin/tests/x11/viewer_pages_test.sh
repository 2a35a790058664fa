#!/usr/bin/env bash
# The report viewer in the window program on a real X server: fwreport.exe
# writes every order's invoice of the sample (one a page) into a metafile,
# formwork.exe opens it in the viewer from a small screen of its own (F2),
# the viewer's form window shows the file name as its title and page 1's
# texts; F4 shows page 2 in place of page 1, and ESC closes the viewer and
# returns to the screen below, which ESC then leaves with status 0.
#
# Usage: viewer_pages_test.sh WINTREE.EXE FORMWORK.EXE FWREPORT.EXE SHARE-DIR
#        FIXTURE-LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 fwreport=$3 share=$4 library=$5 artifacts=$6
title="Viewer Pages $$"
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

# TERM as a Unix shell passes it through Wine: the window program still
# takes the driver's keys, not that terminal's key file.
SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS="$library" SMINITVORL=viewcmd TERM=xterm \
  bash "$session" run "$work/session" "$formwork" viewtest
if wait_for_line '\tF2 views pages\.rwm'; then
  echo "ok: the screen of the test is shown"
elif wait_for_line "^zuvform\t0\t1\t"; then
  echo "ok: the screen of the test has a form window"
else
  fail "no form window of the test's screen:"
  cat "$work/tree" 2>/dev/null
  echo "program status: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
  exit 1
fi
cp "$work/tree" "$work/tree.before"

# F2: the viewer's form window, titled with the file's name, on page 1.
press F2
# (The viewer's form window carries a control id of its own.)
if wait_for_line "^zuvform\t\d+\t1\t[\d,]+\tpages\.rwm\$"; then
  echo "ok: the viewer's window is titled with the metafile's name"
else
  fail "no viewer window titled pages.rwm:"
  cat "$work/tree"
  echo "program status: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
  exit 1
fi
mkdir -p "$artifacts"
wait_for_line '^Static\t0\t1\t[-0-9,]+\t.*\b1001\b' && echo "ok: page 1 shows the first order's invoice" ||
  fail "page 1 shows no order 1001: $(cat "$work/tree")"
# Texts of different lines lie at different heights (the page is laid out
# for the window's size, not drawn before the window has it).
rows_apart() {
  local a b
  a=$(grep -P '^Static\t0\t1\t[-0-9,]+\tInvoice$' "$work/tree" | head -1 | cut -f4 | cut -d, -f2)
  b=$(grep -P '^Static\t0\t1\t[-0-9,]+\tCustomer$' "$work/tree" | head -1 | cut -f4 | cut -d, -f2)
  [ -n "$a" ] && [ -n "$b" ] && [ "$b" -gt "$a" ]
}
# The page is drawn again as its window takes its size: wait for the lines.
wait_rows_apart() {
  for ((i = 0; i < 600; i++)); do
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null && rows_apart && return 0
    [ -s "$work/session/app.status" ] && return 1
    sleep 0.1
  done
  return 1
}
wait_rows_apart && echo "ok: page 1's lines lie one below the other" ||
  fail "page 1's Invoice and Customer lines are not one below the other: $(cat "$work/tree")"
# No two texts of the page cover each other: each is as high as its own
# font at the page's scale, not the window's font.
overlaps() {
  awk -F '\t' 'BEGIN { n = 0 }
    $1 == "zuvform" { inside = ($3 == 1 && $5 == "pages.rwm"); next }
    inside && $1 == "Static" && $3 == 1 && $5 != "" {
      split($4, r, ",")
      if (r[3] <= 0 || r[4] <= 0) next
      for (i = 0; i < n; i++)
        if (r[1] < x[i] + w[i] && x[i] < r[1] + r[3] && r[2] < y[i] + h[i] && y[i] < r[2] + r[4])
          printf "\"%s\" at %s over \"%s\" at %d,%d,%d,%d\n", $5, $4, t[i], x[i], y[i], w[i], h[i]
      x[n] = r[1]; y[n] = r[2]; w[n] = r[3]; h[n] = r[4]; t[n] = $5; n++
    }' "$work/tree"
}
check_no_overlaps() {
  local page=$1 found
  found=$(overlaps)
  [ -z "$found" ] && echo "ok: no two texts of page $page overlap" ||
    fail "texts of page $page overlap:"$'\n'"$found"
}
check_no_overlaps 1
DISPLAY=$display import -window root "$artifacts/viewer_page1.png"

# F4: the next page in its place.
press F4
if wait_for_line '^Static\t0\t1\t[-0-9,]+\t.*\b1002\b'; then
  echo "ok: F4 shows page 2, the second order's invoice"
  grep -qP '^Static\t0\t1\t[-0-9,]+\t.*\b1001\b' "$work/tree" && fail "page 1's invoice is still shown: $(cat "$work/tree")"
  wait_rows_apart && echo "ok: page 2's lines lie one below the other" ||
    fail "page 2's Invoice and Customer lines are not one below the other: $(cat "$work/tree")"
  check_no_overlaps 2
else
  fail "no order 1002 after F4: $(cat "$work/tree")"
fi
DISPLAY=$display import -window root "$artifacts/viewer_page2.png"

# ESC closes the viewer; the screen below stays.
press Escape
gone=0
for ((i = 0; i < 600; i++)); do
  bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null || break
  grep -qP '\tpages\.rwm$' "$work/tree" || { gone=1; break; }
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
[ "$gone" = 1 ] && echo "ok: ESC closes the viewer's window" || fail "the viewer is still open: $(cat "$work/tree")"
[ -s "$work/session/app.status" ] && fail "the program ended with the viewer: status $(cat "$work/session/app.status")"

# ESC again leaves the program.
press Escape
for ((i = 0; i < 600; i++)); do
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
[ "$(cat "$work/session/app.status" 2>/dev/null)" = 0 ] && echo "ok: the program ends with status 0" ||
  fail "the program did not end with 0: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
[ "$failures" -eq 0 ]

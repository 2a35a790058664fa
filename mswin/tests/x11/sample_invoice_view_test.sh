#!/usr/bin/env bash
# The sample's invoices in the report viewer as a user meets them on a real
# X server: Invoice on the Orders menu (with no order shown: every order's
# invoice, one a page) opens the viewer inside the frame's client area at a
# size that holds a good part of the page, with the page at its actual size
# (the sample's choice): its texts as high as on paper. View > Fit to window
# shows the whole page in the same window; View > Actual size shows it at
# 100% again. The window keeps its size through both, however often the
# layout runs again (it shrank by a scroll bar's height each time, to a bare
# caption). Escape closes the viewer. Screenshots go to ARTIFACT-DIR
# (sample_invoice_actual.png, sample_invoice_fit.png,
# sample_invoice_actual_again.png).
#
# Usage: sample_invoice_view_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
title="Sample Invoice $$"
library=demo.lib
source "$(dirname "$0")/test_common.sh"

start_sample_main
mkdir -p "$artifacts"

viewer_line='^zuvform\t[0-9]+\t1\t[-0-9,]+\tInvoice$'
# The viewer's window rectangle "x,y,w,h" in the last listing.
viewer_rect() { grep -P "$viewer_line" "$work/tree" | head -1 | cut -f4; }
# The height of the page's text "Customer" in the last listing.
customer_height() {
  grep -P '^Static\t0\t1\t[-0-9,]+\tCustomer$' "$work/tree" | tail -1 | cut -f4 | cut -d, -f4
}
# Waits until the page's "Customer" text is drawn at a height the test
# `$1` (an arithmetic test of h) accepts.
wait_for_customer() {
  local h
  for ((i = 0; i < 600; i++)); do
    if bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null; then
      h=$(customer_height)
      [ -n "$h" ] && (($1)) && return 0
    fi
    [ -s "$work/session/app.status" ] && return 1
    sleep 0.1
  done
  return 1
}
# The viewer's window keeps the rectangle $1 over four listings (each
# read after the layout had another chance to run).
check_viewer_keeps() {
  local rect=$1 what=$2 now
  for ((k = 0; k < 4; k++)); do
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null || continue
    now=$(viewer_rect)
    if [ "$now" != "$rect" ]; then
      fail "$what: the viewer's window went from $rect to ${now:-nothing}"
      return 1
    fi
  done
  echo "ok: $what: the viewer's window keeps $rect"
}
# Chooses the View menu's item whose status text is $1: the menu opened by
# its mnemonic, Down until the status bar names the item, Return.
choose_view_item() {
  local text=$1
  press alt+v
  wait_for_line '^#32768\t0\t1\t' || { fail "the View menu did not open"; return 1; }
  for ((n = 0; n < 12; n++)); do
    grep -qP "^msctls_statusbar32\t59646\t1\t[-0-9,]+\t\Q$text\E\$" "$work/tree" && break
    press Down
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null
  done
  grep -qP "^msctls_statusbar32\t59646\t1\t[-0-9,]+\t\Q$text\E\$" "$work/tree" ||
    { fail "no View item says \"$text\""; return 1; }
  press Return
}

# Orders > Invoice: Alt, Down opens Orders; I is Invoice's letter.
press Alt_L
press Down
wait_for_line '^#32768\t0\t1\t' || fail "the Orders menu did not open"
press i
if wait_for_line "$viewer_line" && wait_for_customer 'h > 0'; then
  echo "ok: Invoice opened the report viewer on the first invoice"
else
  fail "no viewer with the first invoice:"
  show_program
  exit 1
fi
IFS=, read -r vx vy vw vh <<<"$(viewer_rect)"
IFS=, read -r cx cy cw ch <<<"$(grep -P '^MDIClient\t' "$work/tree" | head -1 | cut -f4)"
[ "$vw" -ge 400 ] && [ "$vh" -ge 250 ] && echo "ok: the viewer opens at ${vw}x${vh}" ||
  fail "the viewer opens at ${vw}x${vh}, too small to read a page in"
[ "$vx" -ge "$cx" ] && [ "$vy" -ge "$cy" ] && [ $((vx + vw)) -le $((cx + cw)) ] && [ $((vy + vh)) -le $((cy + ch)) ] &&
  echo "ok: the viewer lies inside the frame's client area" ||
  fail "the viewer at $vx,$vy,$vw,$vh is not inside the frame's client area $cx,$cy,$cw,$ch"
# At the actual size a text is as high as the screen's own (13 pixels of a
# 10-point text at 96 dpi, say), not a few pixels.
wait_for_customer 'h >= 10' && echo "ok: the page's texts show at their actual size ($(customer_height) pixels high)" ||
  fail "the page's texts are $(customer_height) pixels high at the first opening"
actual=$(customer_height)
opened=$(viewer_rect)
check_viewer_keeps "$opened" "actual size"
DISPLAY=$display import -window root "$artifacts/sample_invoice_actual.png"

# Fit to window: the whole page, smaller texts, the same window.
choose_view_item "Pages fitted to the window"
wait_for_customer "h < $actual" && echo "ok: Fit to window shows the page smaller ($(customer_height) pixels)" ||
  fail "Fit to window left the texts at $(customer_height) pixels"
check_viewer_keeps "$opened" "fit to window"
# Every text of the page lies inside the viewer's window.
IFS=, read -r vx vy vw vh <<<"$(viewer_rect)"
outside=$(awk -F '\t' -v x0="$vx" -v y0="$vy" -v x1=$((vx + vw)) -v y1=$((vy + vh)) '
  $1 == "zuvform" { inside = ($3 == 1 && $5 == "Invoice"); next }
  inside && $1 == "Static" && $3 == 1 && $5 != "" {
    split($4, r, ",")
    if (r[1] < x0 || r[2] < y0 || r[1] + r[3] > x1 || r[2] + r[4] > y1) print $5 " at " $4
  }' "$work/tree")
[ -z "$outside" ] && echo "ok: the fitted page lies inside the viewer's window" ||
  fail "texts of the fitted page outside the viewer's window:"$'\n'"$outside"
DISPLAY=$display import -window root "$artifacts/sample_invoice_fit.png"

# Actual size again: the texts at their height, the window as it was.
choose_view_item "Pages at their actual size"
wait_for_customer "h == $actual" && echo "ok: Actual size shows the page at 100% again" ||
  fail "Actual size shows texts $(customer_height) pixels high, not $actual"
check_viewer_keeps "$opened" "actual size again"
DISPLAY=$display import -window root "$artifacts/sample_invoice_actual_again.png"

# Escape closes the viewer; the program goes on.
press Escape
closed=0
for ((i = 0; i < 600; i++)); do
  bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null || break
  grep -qP "$viewer_line" "$work/tree" || { closed=1; break; }
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
[ "$closed" = 1 ] && echo "ok: Escape closed the viewer" || fail "the viewer is still open"
[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")"
[ "$failures" -eq 0 ]

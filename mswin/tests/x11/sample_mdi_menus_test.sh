#!/usr/bin/env bash
# The frame's menu bar from every screen of the sample, with the settings
# shipped beside the program (formwork.ini: the screens opened over the main
# one are windows inside the frame, MDI): the customers screen opens inside
# the frame's client area at its form's size; there Alt then Down, a click
# on the bar and Alt+T each open a menu of the bar. F3 then shows the first
# customer, F8 the orders screen on the customer's first order, and from it
# Orders > Invoice opens the report viewer on that order's invoice alone.
# Both windows are captioned with their screen's title, and their column
# headers stand over their columns (each a text of its own at the column).
# The main screen, captioned with its title, lies inside the maximised
# frame's client area. Screenshots go to ARTIFACT-DIR (sample_mdi_main.png,
# sample_mdi_alt_down.png, sample_mdi_click.png, sample_mdi_orders.png,
# sample_mdi_invoice.png).
#
# Usage: sample_mdi_menus_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
# The frame's title as the shipped settings give it.
title="formwork sample"
library=demo.lib
windows_ini=no
source "$(dirname "$0")/test_common.sh"

start_sample_main
mkdir -p "$artifacts"
# The main screen's window lies inside the frame's client area.
IFS=, read -r mx my mw mh <<<"$(grep -P '^zuvform\t0\t1\t[-0-9,]+\tformwork sample$' "$work/tree" | head -1 | cut -f4)"
IFS=, read -r cx cy cw ch <<<"$(grep -P '^MDIClient\t' "$work/tree" | head -1 | cut -f4)"
if [ -n "$mx" ] && [ "$mx" -ge "$cx" ] && [ "$my" -ge "$cy" ] && [ $((mx + mw)) -le $((cx + cw)) ] &&
   [ $((my + mh)) -le $((cy + ch)) ]; then
  echo "ok: the main screen's window lies inside the frame's client area"
else
  fail "the main screen's window at ${mx:-?},${my:-?},${mw:-?},${mh:-?} is not inside the client area $cx,$cy,$cw,$ch"
fi
DISPLAY=$display import -window root "$artifacts/sample_mdi_main.png"

menu_open='^#32768\t0\t1\t[-0-9]+,[-0-9]+,[1-9][0-9]*,[1-9][0-9]*\t'
# Waits until no menu of the bar is open.
wait_menu_closed() {
  for ((i = 0; i < 600; i++)); do
    bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null &&
      ! grep -qP "$menu_open" "$work/tree" && return 0
    [ -s "$work/session/app.status" ] && return 1
    sleep 0.1
  done
  return 1
}
# The form window listed just above the line matching $1 (its text), as
# "id x,y,w,h": wintree lists each window before its children.
form_above() {
  awk -F '\t' -v pattern="$1" '$1 == "zuvform" { form = $2 " " $4 } $0 ~ pattern { print form; exit }' "$work/tree"
}
# The form of the line $2 is an MDI child (an id of its own) inside the
# frame's client area, at least 300 by 150.
check_mdi_child() {
  local what=$1 pattern=$2 id rect x y w h cx cy cw ch
  read -r id rect <<<"$(form_above "$pattern")"
  IFS=, read -r x y w h <<<"$rect"
  IFS=, read -r cx cy cw ch <<<"$(grep -P '^MDIClient\t' "$work/tree" | head -1 | cut -f4)"
  if [ -n "$id" ] && [ "$id" != 0 ] && [ "$w" -ge 300 ] && [ "$h" -ge 150 ] && [ "$x" -ge "$cx" ] && [ "$y" -ge "$cy" ] &&
     [ $((x + w)) -le $((cx + cw)) ] && [ $((y + h)) -le $((cy + ch)) ]; then
    echo "ok: the $what window lies inside the frame at $rect"
  else
    fail "the $what window (id ${id:-none}) at ${rect:-nowhere} is no MDI child of its form's size inside $cx,$cy,$cw,$ch"
  fi
}

# The windows of the form captioned $1 in the last listing.
form_block() { awk -F '\t' -v title="$1" '$1 == "zuvform" { form = $5 } form == title' "$work/tree"; }
# Each column header "TEXT:FIELD" of the form captioned $1 starts over its
# column: at or right of the column's first field window, before its end.
check_headers() {
  local form=$1 pair text field hx fx fw bad=""
  shift
  for pair in "$@"; do
    text=${pair%%:*} field=${pair##*:}
    hx=$(form_block "$form" | grep -P "^Static\t0\t1\t[-0-9,]+\t\Q$text\E\$" | head -1 | cut -f4 | cut -d, -f1)
    IFS=, read -r fx _ fw _ <<<"$(form_block "$form" | grep -P "^[A-Za-z]+\t$field\t1\t" | head -1 | cut -f4)"
    if [ -z "$hx" ] || [ -z "$fx" ] || [ "$hx" -lt $((fx - 4)) ] || [ "$hx" -ge $((fx + fw)) ]; then
      bad+=" \"$text\" at ${hx:-?} over field $field at ${fx:-?}+${fw:-?};"
    fi
  done
  [ -z "$bad" ] && echo "ok: the $form screen's column headers stand over their columns" ||
    fail "the $form screen's headers are off their columns:$bad"
}

# F5: the customers screen.
customers='^Static\t0\t1\t[-0-9,]+\tF2 new  F3 query  F4 save  F6 delete  F7 more  F8 orders$'
press F5
if ! wait_for_line "$customers"; then
  fail "the customers screen did not open:"
  show_program
  exit 1
fi
check_mdi_child customers "F2 new  F3 query  F4 save  F6 delete  F7 more  F8 orders"
# Its caption is the screen's title.
grep -qP '^zuvform\t[1-9][0-9]*\t1\t[-0-9,]+\tCustomers$' "$work/tree" &&
  echo "ok: the customers window is captioned Customers" || fail "the customers window's caption is not Customers"
check_headers Customers Order:5 Date:9 Total:13 Cust.:17

# Alt alone, then Down: the bar's first menu, Orders.
press Alt_L
press Down
if wait_for_line "$menu_open" &&
   wait_for_line '^msctls_statusbar32\t59646\t1\t[-0-9,]+\tThe customers and their orders$'; then
  echo "ok: Alt, then Down, opened Orders over the customers screen"
else
  fail "no menu after Alt and Down on the customers screen:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_mdi_alt_down.png"
press Escape
press Escape
wait_menu_closed || fail "the menu stays open after two Escapes"

# A click on the bar's first item (left on the bar, just above the client).
IFS=, read -r fx fy fw fh <<<"$(grep -P "^zuvframe\t" "$work/tree" | head -1 | cut -f4)"
IFS=, read -r cx cy cw ch <<<"$(grep -P '^MDIClient\t' "$work/tree" | head -1 | cut -f4)"
DISPLAY=$display xdotool mousemove --sync $((fx + 25)) $((cy - 10)) click 1
if wait_for_line "$menu_open"; then
  echo "ok: a click on the bar opened a menu over the customers screen"
else
  fail "no menu after a click on the bar:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_mdi_click.png"
DISPLAY=$display xdotool mousemove --sync 1200 1000
press Escape
press Escape
wait_menu_closed || fail "the clicked menu stays open after two Escapes"

# Alt+T: the Transaction menu.
press alt+t
wait_for_line "$menu_open" && echo "ok: Alt+T opened the Transaction menu over the customers screen" ||
  fail "no menu after Alt+T on the customers screen"
press Escape
press Escape
wait_menu_closed || fail "the Transaction menu stays open after two Escapes"
wait_for_line "$customers" || fail "the customers screen went with the menus: $(cat "$work/tree")"

# F3 finds the customers: the first one's first order total shows; F8 opens
# the orders screen on that order.
press F3
wait_for_line '^QuorvexMultitext\t[0-9]+\t1\t[-0-9,]+\t\s*\$17\.20\s*$' ||
  fail "F3 did not show the first customer's orders: $(cat "$work/tree")"
orders='^Static\t0\t1\t[-0-9,]+\tF2 new  F3 query  F4 save  F6 delete  F7 more  F9 products$'
press F8
if ! wait_for_line "$orders" || ! wait_for_line '^QuorvexMultitext\t1\t1\t[-0-9,]+\t1001\s*$'; then
  fail "F8 did not open the orders screen on order 1001:"
  show_program
  exit 1
fi
check_mdi_child orders "F2 new  F3 query  F4 save  F6 delete  F7 more  F9 products"
grep -qP '^zuvform\t[1-9][0-9]*\t1\t[-0-9,]+\tOrders$' "$work/tree" &&
  echo "ok: the orders window is captioned Orders" || fail "the orders window's caption is not Orders"
check_headers Orders Line:5 Prod:6 Product:7 Qty:8 Price:9 Amount:10 Order:11
DISPLAY=$display import -window root "$artifacts/sample_mdi_orders.png"

# Orders > Invoice from the orders screen: order 1001's invoice, one page.
press Alt_L
press Down
wait_for_line "$menu_open" || fail "no menu after Alt and Down on the orders screen"
press i
if wait_for_line '^zuvform\t[0-9]+\t1\t[-0-9,]+\tInvoice$' &&
   wait_for_line '^msctls_statusbar32\t59646\t1\t[-0-9,]+\tPage 1 of 1$' &&
   wait_for_line '^Static\t0\t1\t[-0-9,]+\t1001$'; then
  echo "ok: Invoice on the orders screen shows order 1001's invoice"
else
  fail "no invoice of order 1001 from the orders screen:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_mdi_invoice.png"
[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")"
[ "$failures" -eq 0 ]

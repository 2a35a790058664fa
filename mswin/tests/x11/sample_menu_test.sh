#!/usr/bin/env bash
# The sample's menu bar, status bar and a tooltip as a user meets them on a
# real X server: formwork.exe runs the sample application in a desktop
# session. The status bar shows the status text of the field the cursor is
# in; the mouse resting on the customer field shows the field's tip; Alt
# pressed and released alone, then Down, opens the first menu of the frame's
# bar (Orders), whose highlighted item's status text the bar shows, and
# Return chooses that item, Customers, which opens the customers screen
# (wintree lists its labels). Escape then reaches the screen as before and
# closes it; Alt+T, a mnemonic of the bar, opens the Transaction menu, and
# once the menu is left F2 opens the main screen's details window. Screenshots go
# to ARTIFACT-DIR (sample_tip.png, sample_menu.png, sample_customers.png,
# sample_mnemonic.png).
#
# Usage: sample_menu_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
title="Sample Menu $$"
library=demo.lib
source "$(dirname "$0")/test_common.sh"

start_formwork main accounts

status_line='^msctls_statusbar32\t59646\t1\t[-0-9,]+\tName of the customer$'
if wait_for_line '^Static\t0\t1\t[-0-9,]+\tF6 orders  F7 stock grid  F10 menu  ESC exit$' &&
   wait_for_line "$status_line"; then
  echo "ok: the status bar shows the customer field's status text"
else
  fail "no status bar with the customer field's status text:"
  show_program
  exit 1
fi
mkdir -p "$artifacts"

# The mouse on the customer field: its tip shows after the control's delay.
field=$(grep -P '^QuorvexMultitext\t[0-9]+\t1\t[-0-9,]+\tAda Lovelace' "$work/tree" | head -1)
if [ -z "$field" ]; then
  fail "no customer field window:"
  show_program
  exit 1
fi
IFS=, read -r x y w h <<<"$(cut -f4 <<<"$field")"
DISPLAY=$display xdotool mousemove --sync "$((x + w / 2))" "$((y + h / 2))"
DISPLAY=$display xdotool mousemove --sync "$((x + w / 2 + 2))" "$((y + h / 2))"
# Shown and placed: the control may be made visible before it is moved
# beside the pointer, so wait for a rectangle of some size.
tip_line="^tooltips_class32\t0\t1\t-?[0-9]+,-?[0-9]+,[1-9][0-9]*,[1-9][0-9]*\tThe customer's full name$"
if wait_for_line "$tip_line"; then
  echo "ok: the customer field's tip is shown"
  IFS=, read -r tx ty tw th <<<"$(grep -P "$tip_line" "$work/tree" | head -1 | cut -f4)"
  [ "$ty" -gt "$y" ] && echo "ok: the tip shows below the pointer ($tx,$ty,$tw,$th)" ||
    fail "the tip at $tx,$ty,$tw,$th is not below the field's middle"
else
  fail "no tip over the customer field:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_tip.png"
# The pointer goes off the form, where no tip is.
DISPLAY=$display xdotool mousemove --sync 1200 1000

# Alt alone takes the keyboard to the bar; Down opens its first menu.
press Alt_L
press Down
if wait_for_line '^#32768\t0\t1\t[-0-9]+,[-0-9]+,[1-9][0-9]*,[1-9][0-9]*\t'; then
  echo "ok: Alt, then Down, opened a menu of the bar"
else
  fail "no menu open after Alt and Down:"
  show_program
fi
# The status bar tells what the highlighted item, Customers, does.
if wait_for_line '^msctls_statusbar32\t59646\t1\t[-0-9,]+\tThe customers and their orders$'; then
  echo "ok: the status bar shows the status text of Customers"
else
  fail "the status bar does not show the status text of Customers:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_menu.png"
press Return
customers='^Static\t0\t1\t[-0-9,]+\tF2 new  F3 query  F4 save  F6 delete  F7 more  F8 orders$'
if wait_for_line "$customers"; then
  echo "ok: Customers on the Orders menu opened the customers screen"
else
  fail "the customers screen did not open:"
  show_program
  exit 1
fi
grep -qP '^#32768\t0\t1\t' "$work/tree" && fail "a menu is still open"
wait_for_line '^msctls_statusbar32\t59646\t1\t[-0-9,]+\tCustomer number$' &&
  echo "ok: the status bar shows the status text of the customers screen's first field" ||
  fail "the status bar does not show the customer number's status text"
DISPLAY=$display import -window root "$artifacts/sample_customers.png"

# The screen's own keys are unchanged: Escape closes it.
press Escape
closed=0
for ((i = 0; i < 600; i++)); do
  bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null || break
  if ! grep -qP "$customers" "$work/tree"; then closed=1; break; fi
  sleep 0.1
done
[ "$closed" = 1 ] && echo "ok: Escape closed the customers screen" || fail "Escape did not close the customers screen"

# A bar mnemonic from the form: Alt+T opens the Transaction menu; two
# Escapes leave the menu and the bar, and F2 then reaches the form, which
# opens its details.
press alt+t
if wait_for_line '^#32768\t0\t1\t[-0-9]+,[-0-9]+,[1-9][0-9]*,[1-9][0-9]*\t'; then
  echo "ok: Alt+T opened the Transaction menu"
else
  fail "no menu open after Alt+T:"
  show_program
fi
DISPLAY=$display import -window root "$artifacts/sample_mnemonic.png"
press Escape
press Escape
press F2
if wait_for_line '^Static\t0\t1\t[-0-9,]+\tCustomer details$'; then
  echo "ok: F2 after the menu opened the details window"
else
  fail "no details window after the menu was left and F2 pressed:"
  show_program
fi
grep -qP '^#32768\t0\t1\t' "$work/tree" && fail "a menu is still open"
[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

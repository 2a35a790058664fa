#!/usr/bin/env bash
# zuvmfc32.dll on a real X server: toolbarshow.exe shows a frame with the
# library's toolbar under its title bar and a splitter of two panes below
# it. wintree lists the toolbar across the top of the frame's client area and
# the two panes side by side under it, a bar's width apart; a screenshot
# shows the red and blue buttons in their pictures and the inactive green
# one greyed; clicks on the buttons bring the frame their command words, an
# inactive button none; Escape ends the program with status 0.
#
# Usage: toolbar_shot_test.sh WINTREE.EXE TOOLBARSHOW.EXE ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 program=$2 artifacts=$3
title="Toolbar Show $$"
source "$(dirname "$0")/../../../mswin/tests/x11/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
bash "$session" run "$work/session" "$program" "$title"
if ! wait_for_line '^ToolbarWindow32\t\d+\t1\t[\d,]+\t\d'; then
  fail "no visible toolbar with its buttons listed:"
  cat "$work/tree" 2>/dev/null
  sed -n 1,20p "$work/session/app.err" 2>/dev/null
  exit 1
fi
geometry() { grep -P "^$1\t" "$work/tree" | sed -n "${2:-1}p" | cut -f4; }
IFS=, read -r tx ty tw th <<<"$(geometry ToolbarWindow32)"
IFS=, read -r ax ay aw ah <<<"$(geometry tbshowarea)"
[ "$ay" = $((ty + th)) ] && [ "$tx" = "$ax" ] && [ "$tw" = "$aw" ] &&
  echo "ok: the toolbar spans the client area's top, the rest below it" ||
  fail "toolbar at $tx,$ty,$tw,$th, the area left at $ax,$ay,$aw,$ah"
IFS=, read -r p0x p0y p0w p0h <<<"$(geometry zuvsplitpane 1)"
IFS=, read -r p1x p1y p1w p1h <<<"$(geometry zuvsplitpane 2)"
[ "$p0y" = "$ay" ] && [ "$p1y" = "$ay" ] && [ "$p0h" = "$ah" ] && [ "$p1x" = $((p0x + p0w + 5)) ] &&
  [ $((p0w + p1w + 5)) = "$aw" ] && echo "ok: two panes side by side, a bar apart, filling the area" ||
  fail "panes at $p0x,$p0y,$p0w,$p0h and $p1x,$p1y,$p1w,$p1h in $ax,$ay,$aw,$ah"

# The tools' rectangles are the toolbar's text: red, green (inactive), the
# separator, blue.
read -r -a tools <<<"$(grep -P '^ToolbarWindow32\t' "$work/tree" | cut -f5)"
centre() {
  local x y w h
  IFS=, read -r x y w h <<<"${tools[$1]}"
  echo "$((x + w / 2)) $((y + h / 2))"
}
mkdir -p "$artifacts"
shot="$artifacts/zuvmfc32_toolbar.png"
DISPLAY=$display import -window root "$shot"
colour() { identify -format "%[pixel:p{$1,$2}]" "$shot"; }
read -r x y <<<"$(centre 0)"
[ "$(colour "$x" "$y")" = "srgb(255,0,0)" ] && echo "ok: the first button shows its red picture" ||
  fail "the first button at $x,$y is $(colour "$x" "$y")"
read -r x y <<<"$(centre 3)"
[ "$(colour "$x" "$y")" = "srgb(0,0,255)" ] && echo "ok: the toggle shows its blue picture" ||
  fail "the toggle at $x,$y is $(colour "$x" "$y")"
[ "$(colour $((tx + tw - 10)) $((ty + th / 2)))" = "$(colour $((p0x + p0w + 2)) $((p0y + 20)))" ] &&
  echo "ok: the toolbar's background is the bar's button face" ||
  fail "the toolbar's background is $(colour $((tx + tw - 10)) $((ty + th / 2)))"
read -r x y <<<"$(centre 1)"
[ "$(colour "$x" "$y")" != "srgb(0,160,0)" ] && echo "ok: the inactive button is greyed" ||
  fail "the inactive button at $x,$y shows its picture as if active"

# Clicks: the frame's title shows the command word it got (wintree finds
# the frame by that title).
wait_for_title() {
  for ((i = 0; i < 600; i++)); do
    bash "$session" exec "$work/session" "$wintree" "$1" >"$work/tree" 2>/dev/null && return 0
    [ -s "$work/session/app.status" ] && return 1
    sleep 0.1
  done
  return 1
}
click() {
  read -r x y <<<"$(centre "$1")"
  DISPLAY=$display xdotool mousemove --sync "$x" "$y" click 1
}
click 0
wait_for_title "$title cmd 03E80000 n 1" && echo "ok: a click sends the frame the tool's command word" ||
  fail "the frame's title is not \"$title cmd 03E80000 n 1\" after the click"
click 1
click 3
wait_for_title "$title cmd 03EB0015 n 2" &&
  echo "ok: the toggle's command word with its Edit type, none from the inactive button" ||
  fail "the frame's title is not \"$title cmd 03EB0015 n 2\" after the toggle"

xwin=$(DISPLAY=$display xdotool search --name "^$title" | head -1)
DISPLAY=$display xdotool windowfocus --sync "$xwin" key Escape
for ((i = 0; i < 600; i++)); do
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
status=$(cat "$work/session/app.status" 2>/dev/null || echo none)
[ "$status" = 0 ] && echo "ok: Escape ends the program with status 0" || fail "the program's status is $status"
[ "$failures" = 0 ] || exit 1
echo "screenshot: $shot"

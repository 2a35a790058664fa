#!/usr/bin/env bash
# Boxes as a user sees them: the driver's test program shows a form with a
# titled box and a line on a real X server (MwBoxes.ShownOnTheDesktop) and
# names their places; the screenshot shows the box's etched 3-D border (the
# shadow outside the highlight), its top edge broken behind the title, and
# the line etched in the same two colours. The screenshot goes to
# ARTIFACT-DIR/boxes.png.
#
# Usage: boxes_shot_test.sh TEST_MSWIN.EXE ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
tests=$1 artifacts=$2
wintree="" title=""
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
FW_SHOT_READY="Z:$work/ready" FW_SHOT_GO="Z:$work/go" \
  bash "$session" run "$work/session" "$tests" --gtest_filter='MwBoxes.ShownOnTheDesktop'
# The program names the places once its form is painted (or ends).
for ((i = 0; i < 1200; i++)); do
  [ -s "$work/ready" ] || [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
if [ ! -s "$work/ready" ]; then
  echo "FAILED: the form was not shown (program status: $(cat "$work/session/app.status" 2>/dev/null || echo running))"
  cat "$work/session/app.out" 2>/dev/null | tail -20
  grep -v ':fixme:' "$work/session/app.err" 2>/dev/null | tail -20
  exit 1
fi
read -r bx by bw bh lx ly lw cw ch shadow light < <(tr -d "\r" <"$work/ready")
mkdir -p "$artifacts"
shot="$artifacts/boxes.png"
hexat() { identify -format "%[hex:p{$1,$2}]" "$shot" | cut -c1-6; }
top=$((by + ch / 2))
mid=$(((top + by + bh) / 2))
# The drawing reaches the X server with the program's next messages: the
# screen is read until the box's left border shows (or a generous bound).
for ((i = 0; i < 200; i++)); do
  DISPLAY=$display import -window root "$shot"
  [ "$(hexat $((bx - 1)) "$mid")" = "$shadow" ] && break
  sleep 0.1
done
touch "$work/go"
[ "$(hexat $((bx - 1)) "$mid")" = "$shadow" ] && [ "$(hexat "$bx" "$mid")" = "$light" ] &&
  echo "ok: the box's left border is etched (shadow $shadow outside the highlight $light)" ||
  fail "the box's left border is $(hexat $((bx - 1)) "$mid") $(hexat "$bx" "$mid"), not $shadow $light"
[ "$(hexat $((bx + bw - 1)) "$mid")" = "$shadow" ] && [ "$(hexat $((bx + bw)) "$mid")" = "$light" ] &&
  echo "ok: the box's right border is etched" || fail "the box's right border is not etched"
[ "$(hexat $((lx + lw / 2)) $((ly - 1)))" = "$shadow" ] && [ "$(hexat $((lx + lw / 2)) "$ly")" = "$light" ] &&
  echo "ok: the line is etched" || fail "the line is $(hexat $((lx + lw / 2)) $((ly - 1))) $(hexat $((lx + lw / 2)) "$ly")"
# The top edge: shadow at both ends, broken behind the title in between.
row=$(convert "$shot" -crop "$((bw - 2 * cw))x1+$((bx + cw))+$((top - 1))" +repage txt:- | tail -n +2)
edge=$(grep -c "#$shadow" <<<"$row")
[ "$(hexat $((bx + 2)) $((top - 1)))" = "$shadow" ] && [ "$edge" -lt $((bw - 2 * cw - 8)) ] &&
  echo "ok: the top edge is broken behind the title ($edge of $((bw - 2 * cw)) pixels drawn)" ||
  fail "the top edge is not broken behind the title ($edge of $((bw - 2 * cw)) pixels)"
title_px=$(convert "$shot" -crop "$((bw - 2 * cw))x${ch}+$((bx + cw))+$by" +repage -format %k info:)
[ "$title_px" -gt 2 ] && echo "ok: the title is drawn ($title_px colours)" || fail "no title in the top edge"
for ((i = 0; i < 600; i++)); do
  [ -s "$work/session/app.status" ] && break
  sleep 0.1
done
[ "$(cat "$work/session/app.status" 2>/dev/null)" = 0 ] && echo "ok: the test program passed" ||
  { fail "the test program ended with $(cat "$work/session/app.status" 2>/dev/null || echo nothing)";
    grep -E 'Failure|Expected|Which is|OK|FAILED' "$work/session/app.out" | head; }
[ "$failures" -eq 0 ]

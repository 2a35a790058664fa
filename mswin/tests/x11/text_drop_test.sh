#!/usr/bin/env bash
# Text dropped from another program on a real X server: formwork.exe opens
# the test screen "mwtexts" (the cursor rests in its first field), and
# dragsource.exe, a small OLE drag source, shows a window beside it. xdotool
# presses in that window and drags to the word-wrapped field, waiting at
# each step for the source to report it (the drag started, the target
# answered an effect); the release drops the word. The field then holds the
# word, the first field keeps its text (the drop moved the cursor), and the
# source was answered a move, the whole text having been taken. The
# screenshot is kept.
#
# Usage: text_drop_test.sh WINTREE.EXE DRAGSOURCE.EXE FORMWORK.EXE SHARE-DIR LIBRARY ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 dragsource=$2 formwork=$3 share=$4 library=$5 artifacts=$6
title="Text Drop $$"
source_title="Drag Source $$"
word="dropped"
source "$(dirname "$0")/test_common.sh"

start_formwork mwtexts

show_failure() {
  show_program
  echo "drag source:"
  cat "$work/drag.out" "$work/drag.err" 2>/dev/null | sed -n 1,40p
}

single='^QuorvexMultitext\t1\t1\t[-0-9,]+\t'
wrapped='^QuorvexMultitext\t5\t1\t[-0-9,]+\t'
if wait_for_line "${single}Hello" && wait_for_line "$wrapped"; then
  echo "ok: the text fields are shown"
else
  fail "no text field windows:"
  show_failure
  exit 1
fi
IFS=, read -r fx fy fw fh <<<"$(grep -P "$wrapped" "$work/tree" | head -1 | cut -f4)"

# The drag source, run in the foreground of a job of ours (its output is its
# report); it ends by itself after one drag.
bash "$session" exec "$work/session" "$dragsource" "$source_title" "$word" >"$work/drag.out" 2>"$work/drag.err" &
source_job=$!
end_source() { kill "$source_job" 2>/dev/null; }
trap 'end_source; cleanup' EXIT

# Waits until the source's report holds a line matching the pattern.
wait_for_report() {
  for ((i = 0; i < 600; i++)); do
    grep -qP -- "$1" "$work/drag.out" 2>/dev/null && return 0
    kill -0 "$source_job" 2>/dev/null || { grep -qP -- "$1" "$work/drag.out" 2>/dev/null; return; }
    sleep 0.1
  done
  return 1
}

source_line=""
for ((i = 0; i < 600; i++)); do
  source_line=$(bash "$session" exec "$work/session" "$wintree" "$source_title" 2>/dev/null | grep -P '^fwdragsource\t' | head -1)
  [ -n "$source_line" ] && break
  kill -0 "$source_job" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$source_line" ]; then
  fail "the drag source's window does not show"
  show_failure
  exit 1
fi
IFS=, read -r sx sy sw sh <<<"$(cut -f4 <<<"$source_line")"

x11() { DISPLAY=$display xdotool "$@"; }
x11 mousemove --sync "$((sx + sw / 2))" "$((sy + sh / 2))" mousedown 1
if ! wait_for_report '^dragging$'; then
  x11 mouseup 1
  fail "the press did not start a drag"
  show_failure
  exit 1
fi
# Over the field in a few steps, the last inside it; the target's answer
# comes back to the source as feedback.
tx=$((fx + 10)) ty=$((fy + fh / 2))
for step in 1 2 3 4; do
  x11 mousemove --sync "$((sx + sw / 2 + (tx - sx - sw / 2) * step / 4))" "$((sy + sh / 2 + (ty - sy - sh / 2) * step / 4))"
done
if wait_for_report '^feedback 0x2$'; then
  echo "ok: the field offers to take the text as a move"
else
  fail "the field answered no move while the text was dragged over it"
fi
x11 mouseup 1
if wait_for_report '^drop '; then
  report=$(grep '^drop ' "$work/drag.out")
  # DRAGDROP_S_DROP (0x00040100) with DROPEFFECT_MOVE.
  [ "$report" = "drop 0x00040100 0x2" ] && echo "ok: the source is told the text moved" ||
    fail "the source was answered '$report', not a move"
else
  fail "the drag did not end"
  show_failure
fi

if wait_for_line "${wrapped}${word}"; then
  echo "ok: the dropped word reached the word-wrapped field"
else
  fail "the word-wrapped field does not show the dropped word:"
  show_failure
fi
grep -qP "${single}Hello\t?$|${single}Hello *$" "$work/tree" && echo "ok: the first field keeps its text" ||
  fail "the first field's text changed: $(grep -P "$single" "$work/tree")"

mkdir -p "$artifacts"
shot="$artifacts/text_drop.png"
DISPLAY=$display import -window root "$shot"
colours=$(convert "$shot" -crop "${fw}x${fh}+${fx}+${fy}" +repage -format %k info:)
[ "${colours:-0}" -ge 2 ] && echo "ok: the field at $fx,$fy is painted ($colours colours)" ||
  fail "the field at $fx,$fy shows one colour: the dropped text is not painted"

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

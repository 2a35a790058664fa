#!/usr/bin/env bash
# The Windows program's start as a user meets it on a real X server, with
# no formwork.ini in the Windows directory. First formwork.exe as the build
# leaves it, its formwork.ini beside it: the frame carries the title that
# file gives and the sample's main screen shows without a message box.
# Then a copy of the program with its libraries in a folder of its own, with
# no ini file anywhere:
# it starts as well, on the defaults, and shows no box either.
# Screenshots go to ARTIFACT-DIR (sample_start.png, sample_start_bare.png).
#
# Usage: sample_start_test.sh WINTREE.EXE FORMWORK.EXE SHARE-DIR ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
wintree=$1 formwork=$2 share=$3 artifacts=$4
shipped="$(dirname "$formwork")/formwork.ini"
title=$(sed -n 's/^FrameTitle=\(.*\)\r\?$/\1/p' "$shipped" | tr -d '\r')
library=demo.lib
windows_ini=no
source "$(dirname "$0")/test_common.sh"
[ -n "$title" ] || { echo "FAILED: $shipped gives no frame title"; exit 1; }
mkdir -p "$artifacts"

main_screen='^Static\t0\t1\t[-0-9,]+\tF6 orders  F7 stock grid  F10 menu  ESC exit$'
# The main screen is shown, and no message box: a box at start-up is modal,
# so the screen would wait for it.
started_without_box() {
  local shot=$1
  if wait_for_line "$main_screen"; then
    echo "ok: the frame \"$title\" shows the main screen"
  else
    fail "no main screen in a frame titled \"$title\":"
    show_program
    return
  fi
  if grep -qP '^#32770\t' "$work/tree"; then
    fail "a message box is shown:"
    show_program
  else
    echo "ok: no message box"
  fi
  DISPLAY=$display import -window root "$artifacts/$shot"
}

start_formwork main accounts
started_without_box sample_start.png

# The program alone: no ini beside it nor in the Windows directory. The
# frame then takes the engine's default ini name for its title.
bash "$session" stop "$work/session" >/dev/null
mkdir -p "$work/bare"
cp "$formwork" "$(dirname "$formwork")"/*.dll "$work/bare/"
formwork="$work/bare/$(basename "$formwork")"
title=zuvl5w32
start_formwork main accounts
started_without_box sample_start_bare.png

[ -s "$work/session/app.status" ] && fail "the program ended with status $(cat "$work/session/app.status")" ||
  echo "ok: the program still waits for input"
[ "$failures" -eq 0 ]

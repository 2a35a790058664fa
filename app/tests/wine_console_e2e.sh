#!/usr/bin/env bash
# End-to-end for the Windows console program: formworkc.exe (the character
# display, no window driver) runs the sample application in Wine's console
# inside a terminal (tmux), keys go in as a terminal sends them, and the
# screen text is compared with the same snapshots as the Linux end-to-end
# test (app/tests/demo_e2e_posix_test.cpp), step by step.
#
# Usage: wine_console_e2e.sh FORMWORKC.EXE SHARE-DIR SNAPSHOT-DIR
# Run by CTest in the Windows build; the Wine prefix is chosen as
# scripts/wine-run.sh chooses it.
set -u
exe=$1 share=$2 snapshots=$3
loader=${WINELOADER:-/usr/lib/wine/wine64}
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-slot.sh"
command -v tmux >/dev/null || { echo "tmux is needed (scripts/install-deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
socket="fw-wine-e2e-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# The character display in the console: no window driver.
# The program's own exit status lands in a file when it ends.
cat >"$work/run.sh" <<EOF
cd "$work"
export FW_PI_DRIVER=none TERM=xterm WINEDEBUG=-all SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS=demo.lib SMINITVORL=accounts
"$loader" "$exe" main
echo \$? >"$work/status"
sleep 600
EOF
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 24 "bash $work/run.sh" || exit 1

failures=0
screen() { tmux -L "$socket" capture-pane -p | sed 's/ *$//'; }
# Waits until the screen is the snapshot (a generous bound only ends a run
# that never gets there), then says which step failed and shows both.
expect_screen() {
  local name=$1 want
  want=$(sed 's/ *$//' "$snapshots/$name.txt")
  for ((i = 0; i < 1200; i++)); do
    [ "$(screen)" = "$want" ] && { echo "ok: $name ($2)"; return 0; }
    sleep 0.1
  done
  echo "FAILED: $2: the screen is not $name.txt:"
  diff <(echo "$want") <(screen)
  failures=$((failures + 1))
  return 1
}
expect_text() {
  for ((i = 0; i < 1200; i++)); do
    screen | grep -qF -- "$1" && { echo "ok: $2"; return 0; }
    sleep 0.1
  done
  echo "FAILED: $2: no \"$1\" on the screen:"
  screen
  failures=$((failures + 1))
  return 1
}
keys() { tmux -L "$socket" send-keys "$@"; }

# The same steps as the Linux end-to-end test.
expect_screen demo_main "the initial screen" || exit 1
keys F2
expect_screen demo_detail "F2 opens the details window"
keys -l "Ada, the "
expect_text "Ada, the First" "typing into the word-wrapped notes"
keys Escape
expect_screen demo_main "ESC closes the window"
keys Tab
keys -l No
expect_text "NoLondon" "typing goes into the field after TAB"
keys Escape
for ((i = 0; i < 1200; i++)); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
status=$(cat "$work/status" 2>/dev/null || echo none)
if [ "$status" = 0 ]; then
  echo "ok: ESC on the base form ends the program with status 0"
else
  echo "FAILED: the program did not end with status 0 (status: $status)"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]

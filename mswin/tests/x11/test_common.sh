# Shared by the desktop-session tests, sourced after they set `wintree` and
# `title`: skips (status 77) when the X server or its tools are missing,
# makes the work folder (`work`, removed with the session at exit) and gives
# `fail` (counted in `failures`) and `wait_for_line`.
session="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x11-session.sh"
for tool in Xvfb xdotool import identify convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/install-deps.sh windows installs it)"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
  bash "$session" stop "$work/session" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Waits until wintree lists a line matching the pattern (a generous bound
# only ends a run that never gets there, or the program's end); the listing
# stays in $work/tree.
wait_for_line() {
  local pattern=$1
  for ((i = 0; i < 600; i++)); do
    if bash "$session" exec "$work/session" "$wintree" "$title" >"$work/tree" 2>/dev/null &&
       grep -qP -- "$pattern" "$work/tree"; then
      return 0
    fi
    [ -s "$work/session/app.status" ] && return 1  # the program ended
    sleep 0.1
  done
  return 1
}

# Starts the desktop session and formwork.exe in it on the screen $1 (with
# the start-up module $2 when given), its frame titled $title at 900 by 700,
# from the caller's $formwork, $share and $library. TERM is left out, as on
# Windows: the setup file then names no terminal's video file and the
# program takes the window driver's video defaults, whose mouse driver is
# the presentation layer's (with a terminal's, clicks reach no field).
# With windows_ini=no set by the caller, the Windows directory gets no
# formwork.ini: the program finds what lies beside it.
start_formwork() {
  local screen=$1 module=${2:-}
  bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
  display=$(cat "$work/session/display")
  [ "${windows_ini:-yes}" = no ] ||
    printf '[Stelmaran Options]\r\nFrameTitle=%s\r\nStartupState=Normal\r\nNormalPosition=0 0\r\nNormalSize=900 700\r\n' \
      "$title" >"$work/session/prefix/drive_c/windows/formwork.ini"
  cd "$work" || exit 1
  env -u TERM SMVARS="$share/smvars.bin" SMPATH="$share" SMFLIBS="$library" ${module:+SMINITVORL=$module} \
    bash "$session" run "$work/session" "$formwork" "$screen"
}

# Starts the sample on its main screen and waits for the screen's key
# line; ends the test when it does not come.
start_sample_main() {
  start_formwork main accounts
  if ! wait_for_line '^Static\t0\t1\t[-0-9,]+\tF6 orders  F7 stock grid  F10 menu  ESC exit$'; then
    fail "the main screen is not shown:"
    show_program
    exit 1
  fi
  echo "ok: the main screen is shown"
}

# Presses the keys named (xdotool's names) in the frame titled $title.
press() {
  local xwin
  xwin=$(DISPLAY=$display xdotool search --name "^$title\$" | head -1)
  DISPLAY=$display xdotool windowfocus --sync "$xwin" key "$@"
}

# The window tree last read, the program's status and its first errors.
show_program() {
  cat "$work/tree" 2>/dev/null
  echo "program status: $(cat "$work/session/app.status" 2>/dev/null || echo running)"
  sed -n 1,40p "$work/session/app.err" 2>/dev/null
}

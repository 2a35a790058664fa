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

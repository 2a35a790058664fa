#!/usr/bin/env bash
# Pictures as a user sees them: the driver's test program starts the driver
# on a real X server with an ini file naming an MDI wallpaper (centred in a
# first run, tiled in a second) and an animated intro picture
# (MwDesktopPictures.ShownOnTheDesktop). It names the pixels the screen must
# show: the wallpaper's own pixels where the picture lies, the workspace
# colour around a centred one, and the intro's centre with its frames'
# colours. The screenshots show those pixels, and the intro's centre takes
# at least two of the frame colours while the program runs. Screenshots go
# to ARTIFACT-DIR/wallpaper-centre.png and wallpaper-tile.png.
#
# Usage: pictures_shot_test.sh TEST_MSWIN.EXE ARTIFACT-DIR
# Status 77 (skipped) when the X server or its tools are missing.
set -u
tests=$1 artifacts=$2
wintree="" title=""
source "$(dirname "$0")/test_common.sh"

bash "$session" start "$work/session" >/dev/null || { echo "FAILED: the session did not start"; exit 1; }
display=$(cat "$work/session/display")
mkdir -p "$artifacts"

one_run() {
  local style=$1 shot=$2
  rm -f "$work/ready" "$work/go"
  FW_SHOT_STYLE=$style FW_SHOT_READY="Z:$work/ready" FW_SHOT_GO="Z:$work/go" \
    bash "$session" run "$work/session" "$tests" --gtest_filter='MwDesktopPictures.ShownOnTheDesktop'
  for ((i = 0; i < 1200; i++)); do
    [ -s "$work/ready" ] || [ -s "$work/session/app.status" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/ready" ]; then
    fail "$style: the pictures were not shown (status $(cat "$work/session/app.status" 2>/dev/null))"
    cat "$work/session/app.out" "$work/session/app.err" 2>/dev/null | grep -v '^[0-9a-f]\{4\}:' | tail -20
    return
  fi
  tr -d '\r' <"$work/ready" >"$work/expect"
  read -r _ ix iy c1 c2 c3 < <(grep '^intro ' "$work/expect")
  read -r _ cx cy cw ch < <(grep '^client ' "$work/expect")
  grep '^pixel ' "$work/expect" | awk -v cx="$cx" -v cy="$cy" '{ print $2 - cx, $3 - cy, $4 }' >"$work/want"
  # The client's pixels of a screenshot, "x y RRGGBB" relative to the client.
  client_pixels() {
    convert "$1" -crop "${cw}x${ch}+${cx}+${cy}" +repage -depth 8 txt:- |
      awk -F'[ ,:#]+' 'NR > 1 { print $1, $2, substr($0, index($0, "#") + 1, 6) }'
  }
  # Wrong pixels of the wallpaper: the screen is read until none is left (the
  # drawing reaches the X server with the program's next messages), or a
  # generous bound.
  local wrong=1 seen=" "
  for ((i = 0; i < 100; i++)); do
    DISPLAY=$display import -window root "$shot"
    if [ "$wrong" -gt 0 ]; then
      client_pixels "$shot" >"$work/have"
      wrong=$(awk 'NR == FNR { want[$1 " " $2] = $3; next }
                   ($1 " " $2) in want { if (want[$1 " " $2] != $3) bad++; seen++ }
                   END { print (seen ? bad + 0 : -1) }' "$work/want" "$work/have")
      [ "$wrong" -eq -1 ] && wrong=1
    fi
    local at
    at=$(identify -format "%[hex:p{$ix,$iy}]" "$shot" | cut -c1-6)
    case " $c1 $c2 $c3 " in *" $at "*) [[ "$seen" == *" $at "* ]] || seen="$seen$at " ;; esac
    [ "$wrong" -eq 0 ] && [ "$(wc -w <<<"$seen")" -ge 2 ] && break
    sleep 0.1
  done
  touch "$work/go"
  local count
  count=$(wc -l <"$work/want")
  if [ "$wrong" -eq 0 ]; then
    echo "ok: $style: the $count wallpaper pixels named are on the screen"
  else
    fail "$style: $wrong of the $count wallpaper pixels named are not on the screen (client $cx $cy ${cw}x$ch)"
    awk 'NR == FNR { want[$1 " " $2] = $3; next }
         ($1 " " $2) in want && want[$1 " " $2] != $3 && shown++ < 5 { print "  at", $1, $2, "want", want[$1 " " $2], "have", $3 }' \
      "$work/want" "$work/have"
  fi
  [ "$(wc -w <<<"$seen")" -ge 2 ] && echo "ok: $style: the intro picture animates (frames seen:$seen)" ||
    fail "$style: the intro picture shows only:$seen (frames $c1 $c2 $c3)"
  for ((i = 0; i < 600; i++)); do
    [ -s "$work/session/app.status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/session/app.status" 2>/dev/null)" = 0 ] && echo "ok: $style: the test program passed" ||
    { fail "$style: the test program ended with $(cat "$work/session/app.status" 2>/dev/null || echo nothing)";
      grep -E 'Failure|Expected|Which is|OK|FAILED' "$work/session/app.out" | head; }
}

one_run Tile "$artifacts/wallpaper-tile.png"
one_run Center "$artifacts/wallpaper-centre.png"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# What formwork.exe copied stays on the clipboard after it ended: under
# headless Wine the sample copies its Customer field (a procedure run by a
# DDE execute of ddepeer) and then ends as after a confirmed close; once the
# process is gone, clippeer reads the text and the "Link" format from the
# clipboard. Both programs run in the test's Wine prefix, whose desktop
# scripts/windows-test.sh keeps running.
#
# Usage: clipboard_end_test.sh FORMWORK.EXE DDEPEER.EXE CLIPPEER.EXE SHARE-DIR TEST-SCREENS.LIB
set -u
formwork=$1 ddepeer=$2 clippeer=$3 share=$4 screens=$5
. "$(dirname "${BASH_SOURCE[0]}")/wine_script_common.sh"
trap '[ -n "$app_pid" ] && { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; }; rm -rf "$work"' EXIT
peer() { "$loader" "$ddepeer" "$@" 2>>"$work/peer.err"; }
clip() { "$loader" "$clippeer" "$@" 2>>"$work/peer.err"; }

# Something else on the clipboard first, so that the copy is seen to land.
clip put "before" >/dev/null || fail "clippeer could not set the clipboard"

mkdir -p "$work/app"
printf '[Stelmaran Options]\r\nFrameTitle=formwork\r\n[Stelmaran Dde]\r\nDdeExecute=On\r\nDdeExecuteProcedures=copy_and_leave\r\n' \
  >"$work/app/formwork.ini"
cp "$screens" "$work/app/ddescreens.lib"
(cd "$work/app" && SMVARS="$share/smvars.bin" SMPATH="$share;$(winpath "$work/app")" \
  SMFLIBS="demo.lib;ddescreens.lib" SMINITVORL="accounts;clipend" \
  exec "$loader" "$formwork" -ini "$(winpath "$work/app/formwork.ini")" main >"$work/app.out" 2>"$work/app.err") &
app_pid=$!
connected=""
for _ in $(seq 1 240); do
  kill -0 "$app_pid" 2>/dev/null || break
  [ "$(peer connect formwork main)" = connected ] && { connected=1; break; }
  sleep 0.5
done
if [ -z "$connected" ]; then
  echo "FAILED: formwork.exe never accepted a connection to main"
  sed -n 1,30p "$work/app.err"
  exit 1
fi

[ "$(peer execute formwork main '^copy_and_leave("customer")')" = ack ] && ok "the copy and the end are asked for" ||
  fail "the execute was refused"
# The program ends by itself (bounded by tries, each a second at most).
for _ in $(seq 1 120); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$app_pid" 2>/dev/null; then
  fail "formwork.exe did not end"
else
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] && ok "formwork.exe ended with status 0" || fail "formwork.exe ended with status $status"
fi

got=$(clip get | od -An -c | tr -s ' ')
want=$(printf 'Ada Lovelace\r\n' | od -An -c | tr -s ' ')
[ "$got" = "$want" ] && ok "the copied text stays after the program ended" || fail "the clipboard holds:$got"
formats=$(clip formats | tr -d '\r')
grep -qx "Link" <<<"$formats" && ok "and so does its Link format" ||
  fail "the formats left are: $(tr '\n' ' ' <<<"$formats")"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# formwork.exe on the sample as a DDE server and client under headless Wine,
# with ddepeer as the other program. Both run in the test's Wine prefix,
# whose desktop scripts/windows-test.sh keeps running (without it the two
# processes see no windows of each other, and DDE finds no partner).
#
# Usage: dde_peer_test.sh FORMWORK.EXE DDEPEER.EXE SHARE-DIR TEST-SCREENS.LIB
set -u
formwork=$1 peer=$2 share=$3 screens=$4
. "$(dirname "${BASH_SOURCE[0]}")/wine_script_common.sh"
stop_all() {
  [ -n "$app_pid" ] && { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; }
  app_pid=""
}
trap 'stop_all; exec 5>&- 6>&- 8>&- 9>&- 2>/dev/null; rm -rf "$work"' EXIT
# ddepeer's answer, one line (the status is its own).
peer() { "$loader" "$peer" "$@" 2>>"$work/peer.err"; }
expect() {  # expect WANT DESCRIPTION ddepeer-arguments...
  local want=$1 what=$2
  shift 2
  local got
  got=$(peer "$@")
  [ "$got" = "$want" ] && ok "$what" || fail "$what: got '$got', want '$want'"
}

# Waits for the event itself: the COUNT-th line (the first by default)
# matching PATTERN (grep -E) in FILE, which the background process PID
# writes; fails once that process ended without writing it. No clock:
# CTest's timeout bounds a wait that never ends.
wait_line() {  # wait_line FILE PATTERN PID [COUNT]
  local fd want=${4:-1}
  exec {fd}< <(exec tail -n +1 -F --pid="$3" "$1" 2>/dev/null)
  local tail_pid=$!
  local seen
  seen=$(grep -E -c -m "$want" -- "$2" <&"$fd")
  exec {fd}<&-
  kill "$tail_pid" 2>/dev/null
  [ "${seen:-0}" -ge "$want" ]
}

# Starts formwork.exe on the sample with the ini file's [Stelmaran Dde]
# section given (its lines), and waits until it answers a connection to
# its base screen, or until it gave up.
start_app() {
  stop_all
  mkdir -p "$work/app"
  # The frame's title is the service name.
  printf '[Stelmaran Options]\r\nFrameTitle=formwork\r\n[Stelmaran Dde]\r\n' >"$work/app/formwork.ini"
  for l in "$@"; do printf '%s\r\n' "$l" >>"$work/app/formwork.ini"; done
  cp "$screens" "$work/app/ddescreens.lib"
  (cd "$work/app" && SMVARS="$share/smvars.bin" SMPATH="$share;$(winpath "$work/app")" \
    SMFLIBS="demo.lib;ddescreens.lib" SMINITVORL="accounts;ddeclient" \
    exec "$loader" "$formwork" -ini "$(winpath "$work/app/formwork.ini")" main >"$work/app.out" 2>"$work/app.err") &
  app_pid=$!
}
wait_connect() {  # wait_connect SERVICE TOPIC: bounded by tries, each an answer
  for _ in $(seq 1 240); do
    kill -0 "$app_pid" 2>/dev/null || return 1
    [ "$(peer connect "$1" "$2")" = connected ] && return 0
    sleep 0.5
  done
  return 1
}

items="DdeItems=main!customer, main!city, main!balance, ddefields!*"
procs="DdeExecuteProcedures=raise_balance dde_link dde_unlink dde_fetch dde_send dde_client_switch dde_paste dde_close"
start_app "$items" "DdeExecute=On" "$procs" "DdeOpenScreens=ddefields"
if ! wait_connect formwork main; then
  echo "FAILED: formwork.exe never accepted a connection to main"
  sed -n 1,30p "$work/app.err"
  exit 1
fi
ok "a connection to the open screen main is accepted"

# Requests: CF_TEXT of one occurrence, XLTABLE of it, unlisted and unknown fields.
expect 'Ada Lovelace\r\n\0' "CF_TEXT request of customer" request formwork main customer
expect '10 00 04 00 01 00 01 00 02 00 0d 00 0c 41 64 61 20 4c 6f 76 65 6c 61 63 65' \
  "XLTABLE request of customer" --hex --xltable request formwork main customer
expect nodata "a field not in DdeItems answers nothing" request formwork main nosuch
expect nodata "an unknown topic answers nothing" request formwork nosuchscreen customer

# Topics: one not open and not listed is refused, the base form stays.
expect refused "a topic not open and not in DdeOpenScreens is refused" connect formwork orders
expect refused "nor as a window" connect formwork '&orders'
expect 'Ada Lovelace\r\n\0' "the base form is unchanged" request formwork main customer
# Advise: a loop on balance hears of its change by an allowed procedure.
mkfifo "$work/advise.in"
("$loader" "$peer" advise formwork main balance 1 <"$work/advise.in" >"$work/advise.out" 2>>"$work/peer.err") &
advise_pid=$!
exec 7>"$work/advise.in"
wait_line "$work/advise.out" '^(advising|refused)$' "$advise_pid"
grep -q '^advising$' "$work/advise.out" && ok "an advise loop on balance is accepted" ||
  fail "the advise loop did not start: $(cat "$work/advise.out")"

# Execute: only listed procedures, never an operating-system command.
expect ack "^raise_balance runs when listed" execute formwork main '^raise_balance'
grown=""
for _ in $(seq 1 100); do
  grown=$(peer request formwork main balance)
  [ "$grown" != '1842.50\r\n\0' ] && break
  sleep 0.2
done
[ "$grown" = '2026.75\r\n\0' ] && ok "the balance grew" || fail "the balance is '$grown'"
expect nack "an operating-system command never runs" execute formwork main '!echo x'
expect nack "nor an unlisted procedure" execute formwork main '^customers'
wait_line "$work/advise.out" '^data ' "$advise_pid"
grep -q '^data 2026.75\\r\\n\\0$' "$work/advise.out" && ok "the advise loop brought the new balance" ||
  fail "the advise loop brought: $(cat "$work/advise.out")"
exec 7>&-
wait "$advise_pid" 2>/dev/null

# A listed screen opens as a window, once: a topic of a screen already open
# never opens another.
forms() { echo $(($(peer count zuvform) + $(peer count zuvdlg))); }
forms_before=$(forms)
expect connected "&ddefields (listed) opens as a window" connect formwork '&ddefields'
forms_open=""
for _ in $(seq 1 100); do
  forms_open=$(forms)
  [ "$forms_open" -gt "$forms_before" ] && break
  sleep 0.2
done
[ "$forms_open" -eq $((forms_before + 1)) ] && ok "one window more" ||
  fail "$forms_before form windows before, $forms_open after"
for topic in '&ddefields' '&&ddefields' ddefields; do
  expect connected "$topic of the open screen is accepted" connect formwork "$topic"
done
expect 'a\r\n\r\nc\r\n\0' "CF_TEXT of three occurrences, the second empty" request formwork ddefields rows
expect '10 00 04 00 03 00 01 00 02 00 05 00 01 61 00 01 63' "XLTABLE of three occurrences" \
  --hex --xltable request formwork ddefields rows
expect nodata "a masked field is never served" request formwork ddefields secret
expect nack "nor poked" poke formwork ddefields secret 1234

# Pokes: stored whole, or nothing when a piece does not fit.
expect ack "a poke of city" poke formwork main city Paris
expect 'Paris\r\n\0' "the poked city is stored" request formwork main city
expect nack "a poke longer than the field" poke formwork main city "$(printf '%025d' 0)"
expect 'Paris\r\n\0' "the over-long poke stored nothing" request formwork main city
expect ack "a poke of digits" poke formwork ddefields digits 4711
expect nack "letters into a digits-only field" poke formwork ddefields digits 12a
expect nack "a poke of three pieces of which one is too long" poke formwork ddefields rows "$(printf 'x\tyyyyyyyyyyyy\tz')"
expect 'a\r\n\r\nc\r\n\0' "and nothing of it was stored" request formwork ddefields rows
expect ack "a poke of two pieces" poke formwork ddefields rows "$(printf '1\t2')"
expect '1\r\n2\r\nc\r\n\0' "stored into the first two occurrences" request formwork ddefields rows
# A topic with ampersands names the same screen for pokes as for requests.
for topic in '&ddefields' '&&ddefields'; do
  expect ack "a poke on the topic $topic" poke formwork "$topic" rows "$(printf 'p\tq')"
  expect 'p\r\nq\r\nc\r\n\0' "stored into the screen a request on $topic reads" request formwork "$topic" rows
  peer poke formwork ddefields rows "$(printf '1\t2')" >/dev/null
done

# The client, through the test module's calls on the screen ddefields
# (current since it opened): each call's answer lands in "answer".
until_answer() {  # until_answer ITEM WANT: the field's value once it is WANT (bounded)
  local got=""
  for _ in $(seq 1 100); do
    got=$(peer request formwork ddefields "$1")
    [ "$got" = "$2" ] && break
    sleep 0.2
  done
  echo "$got"
}
call() {  # call WHAT WANT-ANSWER COMMAND
  peer execute formwork ddefields "$3" >/dev/null
  local got
  got=$(until_answer answer "$2\\r\\n\\0")
  [ "$got" = "$2\\r\\n\\0" ] && ok "$1" || fail "$1: the answer is '$got'"
  peer poke formwork ddefields answer "-" >/dev/null
}
declare -A served  # NAME -> the serving peer's process
serve() {  # serve NAME SERVICE FD [--refuse-pokes]: a peer serving book!cell, fed through FD
  mkfifo "$work/$1.in"
  ("$loader" "$peer" ${4:-} serve "$2" book cell v1 <"$work/$1.in" >"$work/$1.out" 2>>"$work/peer.err") &
  served[$1]=$!
  eval "exec $3>\"\$work/$1.in\""
  wait_line "$work/$1.out" '^serving$' "${served[$1]}" || fail "the peer $2 did not start serving"
}
# serve_line NAME PATTERN [COUNT]: waits for the serving peer's line.
serve_line() { wait_line "$work/$1.out" "$2" "${served[$1]}" "${3:-1}"; }
# The window count once the engine has run a turn (and shown what it opened).
call "the client is switched off" 0 '^dde_client_switch("0")'
[ "$(forms)" -eq "$forms_open" ] && ok "no topic of the open screen opened another window" ||
  fail "$(forms) form windows, $forms_open before the further connections"
expect ack "with the client off a poke is acknowledged" poke formwork ddefields digits 99
expect '4711\r\n\0' "and stores nothing" request formwork ddefields digits
call "the client is switched on" 1 '^dde_client_switch("1")'
serve hot peer 8
call "a hot link to the peer's item is made" 1 '^dde_link("hot", "peer", "book", "cell", "linked")'
[ "$(until_answer linked 'v1\r\n\0')" = 'v1\r\n\0' ] && ok "the link filled the field" || fail "linked is not v1"
# The field is read once the peer has posted v2 (the data then waits in the
# program's queue ahead of the request).
echo v2 >&8
serve_line hot '^posted v2$' || fail "the peer did not post v2"
[ "$(until_answer linked 'v2\r\n\0')" = 'v2\r\n\0' ] && ok "the peer's change was written into the field" ||
  fail "the hot link did not bring v2"
call "a second field shares the conversation" 1 '^dde_link("hot", "peer", "book", "cell", "linked2")'
grep -c '^connect ' "$work/hot.out" | grep -qx 1 && ok "one conversation for both fields" ||
  fail "the peer saw $(grep -c '^connect ' "$work/hot.out") connections"
call "sm_dde_poke answers 1 when the peer acknowledges" 1 '^dde_send("peer", "book", "cell", "p1")'
grep -q '^poke p1\\0$' "$work/hot.out" && ok "the peer received the poke" || fail "the peer's lines: $(cat "$work/hot.out")"
call "sm_dde_poke to a service without conversation answers 0" 0 '^dde_send("nobody", "book", "cell", "p1")'
call "the first field is unlinked" 1 '^dde_unlink("peer", "book", "cell", "linked")'
grep -q '^disconnect$' "$work/hot.out" && fail "the conversation ended with one field still linked" ||
  ok "the conversation stays for the second field"
call "the second field is unlinked" 1 '^dde_unlink("peer", "book", "cell", "linked2")'
serve_line hot '^disconnect$'
grep -q '^disconnect$' "$work/hot.out" && ok "the conversation ended with the last link" || fail "no disconnect"
exec 8>&-

serve cold peer2 9 --refuse-pokes
call "a cold link is made" 1 '^dde_link("cold", "peer2", "book", "cell", "linked")'
echo v4 >&9
serve_line cold '^posted v4$' 
call "a cold link is filled on request" 1 '^dde_fetch("peer2", "book", "cell", "linked")'
[ "$(until_answer linked 'v4\r\n\0')" = 'v4\r\n\0' ] && ok "the request brought v4" || fail "linked is not v4"
call "sm_dde_poke answers 0 when the peer refuses" 0 '^dde_send("peer2", "book", "cell", "p2")'
exec 9>&-

# A field's links end when its window goes, also those a failed new
# connect left behind: the conversation ends with its last link.
serve sweep peer4 5
call "a hot link for the sweep" 1 '^dde_link("hot", "peer4", "book", "cell", "linked")'
call "a new connect of the same field that fails" 0 '^dde_link("hot", "nobody", "book", "cell", "linked")'
grep -q '^disconnect$' "$work/sweep.out" && fail "the failed connect ended the old conversation" ||
  ok "the old conversation stays after the failed connect"
peer execute formwork ddefields '^dde_close' >/dev/null
serve_line sweep '^disconnect$' 
grep -q '^disconnect$' "$work/sweep.out" && ok "closing the screen ended the field's old link and its conversation" ||
  fail "the old link outlived its field: $(cat "$work/sweep.out")"
echo v5 >&5
serve_line sweep '^posted v5$' 
expect connected "the program still answers" connect formwork main
exec 5>&-
expect connected "ddefields opens again" connect formwork '&ddefields'

# Paste link: the user is asked first; only Yes links the field and keeps
# the link in the ini file for the next start.
serve paste peer3 6
ini_link() { grep -a -i '^ddefields!linked=' "$work/app/formwork.ini" | tr -d '\r'; }
paste_answer() {  # paste_answer BUTTON WANT-ANSWER WHAT
  peer execute formwork ddefields '^dde_paste("hot", "linked")' >/dev/null
  local asked=""
  for _ in $(seq 1 100); do
    [ "$(peer answer 'Paste Link' "$1")" = answered ] && { asked=1; break; }
    sleep 0.2
  done
  [ -n "$asked" ] && ok "the user is asked before a paste link" || fail "no question before the paste link"
  local got
  got=$(until_answer answer "$2\\r\\n\\0")
  [ "$got" = "$2\\r\\n\\0" ] && ok "$3" || fail "$3: the answer is '$got'"
  peer poke formwork ddefields answer "-" >/dev/null
}
expect set "the peer puts a link on the clipboard" setlink peer3 book cell
paste_answer 7 0 "a paste link refused by the user"
[ -z "$(ini_link)" ] && ok "the refused link is not stored" || fail "stored: $(ini_link)"
paste_answer 6 1 "a paste link confirmed by the user"
[ "$(ini_link)" = 'ddefields!linked=peer3|book!cell' ] && ok "the link is stored in the ini file" ||
  fail "the ini file holds '$(ini_link)'"
[ "$(until_answer linked 'v1\r\n\0')" = 'v1\r\n\0' ] && ok "the pasted link filled the field" || fail "linked is not v1"
expect set "a link with a topic of 64 characters" setlink peer3 "$(printf 't%.0s' $(seq 1 64))" cell
call "is refused without a question" 0 '^dde_paste("hot", "linked")'
[ "$(ini_link)" = 'ddefields!linked=peer3|book!cell' ] && ok "the stored link is unchanged" ||
  fail "the ini file holds '$(ini_link)'"
# A warm link tells the user of new data on the status line.
call "a warm link is made" 1 '^dde_link("warm", "peer3", "book", "cell", "linked2")'
echo v7 >&6
status=""
for _ in $(seq 1 100); do
  status=$(peer status | sed "s/ *$//")
  [ "$status" = "New data available for ddefields on linked2" ] && break
  sleep 0.2
done
[ "$status" = "New data available for ddefields on linked2" ] && ok "the warm link's notice is shown" ||
  fail "the status line says '$status'"

# The next start restores the stored link when the field's widget is made.
kept=$(ini_link)
stop_all
connects=$(grep -c '^connect ' "$work/paste.out")
start_app "$items" "DdeExecute=On" "$procs" "DdeOpenScreens=ddefields" "$kept"
wait_connect formwork main || fail "the third run never accepted a connection"
expect connected "ddefields opens again" connect formwork '&ddefields'
serve_line paste '^connect ' $((connects + 1))
[ "$(grep -c '^connect ' "$work/paste.out")" -gt "$connects" ] && ok "the stored link connected again at the next start" ||
  fail "the peer saw no new connection: $(cat "$work/paste.out")"
[ "$(until_answer linked 'v7\r\n\0')" = 'v7\r\n\0' ] && ok "and filled the field" || fail "linked is not v7"
exec 6>&-

stop_all
# With DdeServer=Off no connection is accepted, once the program shows its
# base screen's form window.
start_app "$items" "DdeServer=Off"
for _ in $(seq 1 240); do
  kill -0 "$app_pid" 2>/dev/null || break
  [ "$(peer window zuvform)" = found ] && break
  sleep 0.5
done
[ "$(peer window zuvform)" = found ] || fail "the second run showed no form window"
expect refused "DdeServer=Off refuses every connection" connect formwork main

[ -s "$work/peer.err" ] && { echo "ddepeer's errors:"; sed -n 1,20p "$work/peer.err"; }
[ "$failures" -eq 0 ]

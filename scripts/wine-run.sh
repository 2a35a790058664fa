#!/usr/bin/env bash
# Runs one program of the Windows build under Wine: CTest's emulator for the
# cross build (the tests, their discovery, and the tools that make the
# run-time files). Usage: scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
#
# Wine prefix: one per CTest worker slot (scripts/wine-slot.sh), so that
# parallel tests do not queue at one wineserver.
#
# Wine now and then fails to start a process at all ("wine: failed to map
# the shared user data"): then, and only then, the program is started again,
# up to three times. The same when the host's dynamic loader trips over its
# own state while Wine exits ("Inconsistency detected by ld.so"), which
# turns a finished run into a failure, and when Wine could not start a child
# process the program made. A program that ran and failed on
# its own is never run again.
set -u
loader=${WINELOADER:-/usr/lib/wine/wine64}

. "$(dirname "${BASH_SOURCE[0]}")/wine-slot.sh"

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2 3; do
  "$loader" "$@" >"$out" 2>"$err"
  status=$?
  # Wine's own start-up failure: no output from the program, and Wine's
  # loader says it could not start it (at the start of a line or after a
  # debug channel prefix such as "err:virtual:virtual_alloc_first_teb").
  if [ "$status" -ne 0 ] && [ ! -s "$out" ] &&
     grep -Eq '(^|[[:space:]])wine( client error|: (failed|could not))' "$err" && [ "$try" -lt 3 ]; then
    echo "wine-run: Wine could not start $1 (try $try), starting it again" >&2
    continue
  fi
  # A child process the program starts (a death test's) that Wine could not
  # map fails the test the same way: run it again.
  if [ "$status" -ne 0 ] && grep -q 'wine: failed to map the shared user data' "$err" "$out" && [ "$try" -lt 3 ]; then
    echo "wine-run: Wine could not start a process of $1 (try $try), running it again" >&2
    continue
  fi
  if [ "$status" -ne 0 ] && grep -q '^Inconsistency detected by ld\.so' "$err" "$out" && [ "$try" -lt 3 ]; then
    echo "wine-run: the loader failed while Wine ended $1 (try $try), running it again" >&2
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
exit "$status"

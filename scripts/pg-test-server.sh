#!/usr/bin/env bash
# A private PostgreSQL server for the tests that need one.
#   scripts/pg-test-server.sh start STATE   makes a cluster in a new temporary
#       folder, starts it on a Unix socket there (no TCP) with password
#       authentication, and writes the folder's path into the file STATE;
#       the folder holds "password" (the test user's password) and "user".
#   scripts/pg-test-server.sh stop STATE    stops that server and removes the
#       folder and STATE.
# initdb and the server refuse to run as root: as root they run as the
# package's unprivileged account (postgres).
set -eu
action=${1:-}
state=${2:-}
[ -n "$action" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE" >&2; exit 2; }

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bindir/initdb" ] || { echo "no PostgreSQL server installed (initdb not found)" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  local dir=$1
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "$action" in
start)
  # A server left by an earlier run that did not stop is stopped first.
  if [ -f "$state" ]; then
    stop_server "$(cat "$state")"
    rm -f "$state"
  fi
  dir=$(mktemp -d "${TMPDIR:-/tmp}/fwpg.XXXXXX")
  trap 'stop_server "$dir"' EXIT
  chmod 755 "$dir"
  # A password with the characters that end or quote a connection-string value.
  printf '%s' 'fw;pw}x{1' >"$dir/password"
  printf '%s' 'fwtest' >"$dir/user"
  chmod 644 "$dir/password" "$dir/user"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  as_server "$bindir/initdb" -D "$dir/data" -U fwtest --pwfile="$dir/password" -A scram-sha-256 \
    -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -h '' -p 5432 -c fsync=off" start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  # The user's own schema (the first of the default search path) exists.
  PGPASSWORD=$(cat "$dir/password") "$bindir/psql" -q -h "$dir" -p 5432 -U fwtest -d postgres \
    -c 'CREATE SCHEMA fwtest' >/dev/null || exit 1
  printf '%s\n' "$dir" >"$state"
  trap - EXIT
  # Should the run that started it end without its stop step (killed, say),
  # the server is stopped when that run's process is gone.
  runner=$PPID
  setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -d "$2" ]; do sleep 2; done; exec bash "$3" stop "$4"' \
    watchdog "$runner" "$dir" "$0" "$state" </dev/null >/dev/null 2>&1 &
  echo "PostgreSQL test server on socket folder $dir"
  ;;
stop)
  if [ -f "$state" ]; then
    stop_server "$(cat "$state")"
    rm -f "$state"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE" >&2
  exit 2
  ;;
esac

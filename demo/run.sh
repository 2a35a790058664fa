#!/usr/bin/env bash
# Runs formwork on the sample application with the run-time files of the build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
share=$build/share
# The setup file names the message, key and video files, which the engine
# finds beside it; the terminal type picks the key and video files.
export SMVARS=${SMVARS:-$share/smvars.bin}
export TERM=${TERM:-xterm}
# The file search finds the system library and the application's library in
# these directories (';' separates them); the application's screens are
# members of demo.lib, opened at start-up.
export SMPATH=${SMPATH:-$share}
export SMFLIBS=${SMFLIBS:-demo.lib}
# The script module of the sample, made public at start-up.
export SMINITVORL=${SMINITVORL:-accounts}
# The customers/orders window saves to a copy of the database the build
# makes, fresh for each run, so the build's own stays as its SQL text says.
if [ -z "${FWDEMO_DB:-}" ] && [ -f "$share/orders.db" ]; then
  export FWDEMO_DB=$build/demo-orders.db
  rm -f "$FWDEMO_DB" "$build/j0demo-orders.db" "$build/j1demo-orders.db"
  cp "$share/orders.db" "$FWDEMO_DB"
fi
# FWDEMO_ENGINE (or DB, as `make demo DB=sqlite` gives it) picks the
# engine: "trn", the built-in one (the default), or "sqlite", SQLite through
# ODBC on the data source the build writes beside the run-time files; its
# database is a copy too, fresh for each run.
export FWDEMO_ENGINE=${FWDEMO_ENGINE:-${DB:-trn}}
case "$FWDEMO_ENGINE" in
  trn|sqlite|postgresql) ;;
  *) echo "FWDEMO_ENGINE (or DB) is trn, sqlite or postgresql, not \"$FWDEMO_ENGINE\"." >&2; exit 2 ;;
esac
# "postgresql": a private PostgreSQL server, started for this run in a
# temporary folder (a Unix socket there, no TCP; scripts/pg-test-server.sh,
# as the tests start theirs) and stopped at the end, holding the sample's
# tables; the application reaches it through PostgreSQL's ODBC driver.
if [ "$FWDEMO_ENGINE" = postgresql ]; then
  driver=$(ls /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so 2>/dev/null | head -1)
  if [ -z "$driver" ] || ! ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1; then
    echo "PostgreSQL or its ODBC driver is not installed (postgresql, odbc-postgresql): make demo DB=postgresql installs them." >&2
    exit 2
  fi
  state=$(mktemp "${TMPDIR:-/tmp}/fwdemo-pg.XXXXXX")
  if ! bash "$here/../scripts/pg-test-server.sh" start "$state" >/dev/null; then
    rm -f "$state"
    echo "The private PostgreSQL server did not start." >&2
    exit 2
  fi
  trap 'bash "$here/../scripts/pg-test-server.sh" stop "$state"' EXIT
  server=$(cat "$state")
  export FWDEMO_USER=$(cat "$server/user") FWDEMO_PASSWORD=$(cat "$server/password")
  # The SQL text of the sample, with PostgreSQL's name for a double.
  psql=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)/psql
  if ! sed 's/ DOUBLE/ DOUBLE PRECISION/g' "$here/orders.sql" |
       PGPASSWORD=$FWDEMO_PASSWORD "$psql" -q -v ON_ERROR_STOP=1 -h "$server" -U "$FWDEMO_USER" -d postgres >/dev/null; then
    echo "The sample's tables could not be made on the PostgreSQL server." >&2
    exit 2
  fi
  printf '[fwdemo_pg]\nDriver=%s\nServername=%s\nPort=5432\nDatabase=postgres\n' "$driver" "$server" >"$server/odbc.ini"
  export ODBCINI=$server/odbc.ini ODBCSYSINI=$server FWDEMO_DSN=fwdemo_pg
fi
if [ "$FWDEMO_ENGINE" = sqlite ]; then
  if [ ! -f "$share/odbc.ini" ] || [ ! -f "$share/orders.sqlite" ]; then
    echo "The build wrote no SQLite data source: SQLite's ODBC driver (libsqliteodbc) is missing." >&2
    exit 2
  fi
  export ODBCSYSINI=${ODBCSYSINI:-$share} ODBCINI=${ODBCINI:-$share/odbc.ini}
  export FWDEMO_DSN=${FWDEMO_DSN:-fwdemo}
  if [ "$FWDEMO_DSN" = fwdemo ]; then
    rm -f "$build/demo-orders.sqlite"
    cp "$share/orders.sqlite" "$build/demo-orders.sqlite"
  fi
fi
# The program runs in the caller's folder: the file boxes open there and
# what the sample writes (reports, saved PDF files) lands there.
"$build/bin/formwork" "${@:-main}"
status=$?
[ "$FWDEMO_ENGINE" = postgresql ] && unset FWDEMO_PASSWORD
if [ "$status" -ne 0 ]; then
  echo "formwork could not start the sample application (status $status)." >&2
  echo "It ran with SMVARS=$SMVARS SMPATH=$SMPATH SMFLIBS=$SMFLIBS SMINITVORL=$SMINITVORL TERM=$TERM FWDEMO_ENGINE=$FWDEMO_ENGINE;" >&2
  echo "the README's \"Running it yourself\" says what each needs." >&2
fi
exit "$status"

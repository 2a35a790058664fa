#!/usr/bin/env bash
# `make demo` builds the target fw_demo alone: it must bring every program
# the README's walk-through runs (build/bin/...) and its list of tools
# names, every run-time file it names (build/share/...) that the build
# makes, and the libraries the engine and the report writer open at
# start-up. Reads the build graph (Ninja's),
# builds nothing. Usage: demo_target_test.sh BUILD-DIR SOURCE-DIR
set -u
build=$1 source=$2
cd "$build" || exit 1
fail() { echo "demo_target_test: $*" >&2; status=1; }
status=0

# Every file fw_demo depends on, at any depth: the node names of its graph.
inputs=$(ninja -t graph fw_demo | sed -n 's/.*label="\([^"]*\)".*/\1/p') ||
  { echo "ninja could not draw fw_demo's graph" >&2; exit 1; }
targets=$(ninja -t targets all | sed 's/: .*//') || exit 1
[ -n "$inputs" ] || { echo "fw_demo has no inputs" >&2; exit 1; }

# Paths relative to the build folder, as Ninja names them.
needed=$(grep -ho 'build/\(bin\|share\)/[A-Za-z0-9_.-]*[A-Za-z0-9_]' "$source/README.md" | sed 's,^build/,,' | sort -u)
# The programs of the README's list of tools (the names each item opens with).
tools=$(sed -n '/^## Tools/,/^## /p' "$source/README.md" |
  perl -ne 'if (/^- ((?:`[^`]*`(?:, )?)+)/) { for (split /, /, $1) { s/`//g; s/ .*//; print "bin/$_\n" } }')
[ -n "$tools" ] || fail "README.md lists no tools"
libraries=$(sed -n 's/.*kSystemLibrary = "\([^"]*\)".*/share\/\1/p' \
  "$source/foundation/startup/startup.h" "$source/report/rw_init.cpp")
[ "$(echo "$libraries" | wc -w)" -eq 2 ] || fail "the engine's and the report writer's library names were not found"
[ -n "$needed" ] || fail "README.md names no build/bin or build/share file"

in_list() { grep -qxF "$1" <<<"$2"; }
for path in $(printf '%s\n' $needed $tools $libraries | sort -u); do
  if in_list "$path" "$inputs"; then
    continue
  elif in_list "$path" "$targets"; then
    fail "fw_demo does not build $path"
  elif [ "${path%%/*}" = bin ]; then
    fail "no target builds $path"
  elif [ ! -e "$path" ]; then
    # Only what this configuration makes (orders.sqlite wants SQLite's
    # ODBC driver); a file the configure step writes is there already.
    echo "demo_target_test: $path is not made in this configuration" >&2
  fi
done
exit $status

#!/usr/bin/env bash
# The layering check on a small tree of its own: each case is a file, the
# include it holds, and whether the check must name it.
set -eu
check=${1:?usage: check-layers-test.sh CHECK_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# file ; include line ; 1 when the check must name it
cases=(
  'display/zoom.cpp;#include "pi/pi.h";1'
  'display/tests/zoom_test.cpp;#include "pi/pi.h";1'
  'screen/properties/props.cpp;#  include <report/report.h>;1'
  'executive/keys.cpp;#include "../bridges/bridges.h";1'
  'tm/command.cpp;#include "mswin/mswin.h";1'
  'foundation/streams.cpp;#include "screen/objects.h";1'
  'foundation/inquire.cpp;#include "foundation/startup/startup.h";1'
  'dbms/sqlengine/api.cpp;#include "dbms/manager.h";1'
  'pi/pi_setup.cpp;#include "mswin/mswin.h";1'
  'platform/chart_engine/chart.cpp;#include "foundation/memory.h";1'
  # What the layering allows.
  'screen/properties/props_core.cpp;#include "foundation/hooks/report_writer.h";0'
  'display/chart_render.cpp;#include "display/report_colours.h";0'
  'foundation/startup/services.cpp;#include "pi/pi.h";0'
  'foundation/tests/startup_test.cpp;#include "foundation/startup/startup.h";0'
  'dbms/sqlengine/trn_internal.h;#include "dbms/engine_memory.h";0'
  'dbms/sqlengine/storage.h;#include "dbms/sqlengine/trn_internal.h";0'
  'dbms/connections.cpp;#include "dbms/sqlengine/trn.h";0'
  'report/report_init.cpp;#include "dbms/manager.h";0'
  'bridges/bridges_init.cpp;#include "pi/pi.h";0'
  'display/zoom_sync.cpp;// #include "pi/pi.h" no longer;0'
)

want=""
for c in "${cases[@]}"; do
  IFS=';' read -r file line flagged <<<"$c"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >>"$tree/$file"
  [ "$flagged" = 1 ] && want+="$file:1:$line"$'\n'
done
want=$(sort <<<"${want%$'\n'}")

status=0
got=$(bash "$check" "$tree" 2>/dev/null) || status=$?
if [ "$status" -ne 1 ]; then
  echo "the check answered $status on a tree with upper includes, not 1"
  exit 1
fi
if [ "$got" != "$want" ]; then
  echo "named:"; echo "$got"; echo "expected:"; echo "$want"
  exit 1
fi

# The same tree without its faults passes.
for c in "${cases[@]}"; do
  IFS=';' read -r file _ flagged <<<"$c"
  [ "$flagged" = 1 ] && rm -f "$tree/$file"
done
bash "$check" "$tree"

#!/usr/bin/env bash
# Fails when a folder includes a header of a layer above it. A lower layer
# reaches up only through the hook slots it declares (foundation/hooks/ and
# the slots beside their callers), filled in at start-up; docs/architecture.md
# describes the layers. Every file of a folder is checked, its tests too:
# a test that needs an upper layer belongs to that layer's tests.
# Prints each offending include as FILE:LINE: TEXT.
set -eu
root=${1:?usage: check-layers.sh SOURCE_DIR}
cd "$root"

# The engine's folders above each layer (Perl regular expressions of an
# include's path).
top='(pi|mswin|report|bridges|app)/'
above_core="$top"
above_foundation='(platform|screen|executive|script|display|dbms|tm|pi|mswin|report|bridges|app)/'

# folder; files left out (regex of the path); includes it may not have
rules=(
  # The foundation knows nothing above it; start-up is the one part that
  # calls every subsystem's initialisation.
  "foundation;^foundation/startup/;$above_foundation"
  "foundation;^foundation/(startup|tests)/;foundation/startup/"
  # The built-in SQL engine: the foundation and the database manager's
  # engine allocator only.
  "dbms/sqlengine;;(screen|executive|script|display|tm|platform)/|$top|dbms/(?!sqlengine/|engine_memory\.h)"
  # Our stand-ins for outside libraries include nothing of the engine; the
  # window driver's support library (zuvmfc32) is built with the driver and
  # sits at its layer.
  "platform;^platform/zuvmfc32/;(foundation|screen|executive|script|display|dbms|tm|pi|mswin|report|bridges|app)/"
  "platform/zuvmfc32;;(bridges|app)/"
  # The core, the database manager and the transaction manager.
  "display;;$above_core"
  "screen;;$above_core"
  "executive;;$above_core"
  "script;;$above_core"
  "dbms;;$above_core"
  "tm;;$above_core"
  # The presentation interface sits under the Windows display driver and
  # the bridges; the report writer and the driver under the bridges.
  "pi;;(mswin|bridges|app)/"
  "report;;(mswin|bridges|app)/"
  "mswin;;(bridges|app)/"
)

all=""
for rule in "${rules[@]}"; do
  IFS=';' read -r folder skip forbidden <<<"$rule"
  [ -d "$folder" ] || continue
  # grep answers 1 when nothing matches; 2 (a bad pattern) stops the check.
  hits=$(grep -rnP --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.inc' \
           "^\s*#\s*include\s*[<\"](\.\./)*($forbidden)" "$folder") || [ $? -eq 1 ]
  if [ -n "$skip" ] && [ -n "$hits" ]; then
    hits=$(grep -vP "$skip" <<<"$hits") || [ $? -eq 1 ]
  fi
  [ -z "$hits" ] || all+="$hits"$'\n'
done
if [ -n "$all" ]; then
  # A file under two rules (the SQL engine is also in dbms/) shows once.
  sort -u <<<"${all%$'\n'}"
  echo "a lower layer includes an upper layer's header: call up through a hook slot (docs/architecture.md)" >&2
  exit 1
fi
echo "no folder includes a header of a layer above it"

# Sourced by the Wine test scripts that drive programs side by side: the Wine
# loader (status 77, skipped, without Wine), the slot's prefix, a work folder
# ($work, the caller's exit trap removes it), and the failure count with its
# reporters.
loader=${WINELOADER:-/usr/lib/wine/wine64}
[ -x "$loader" ] || { echo "Wine is not installed"; exit 77; }
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-slot.sh"
export WINEDEBUG=${WINEDEBUG:--all}
work=$(mktemp -d)
app_pid=""
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
# A host path as Wine's Z: drive names it.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

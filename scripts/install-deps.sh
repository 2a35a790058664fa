#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
#   scripts/install-deps.sh          the Linux tool chain (make demo)
#   scripts/install-deps.sh windows  that and MinGW-w64, Wine and tmux for the
#                                    Windows program and its tests (make test)
# Another package manager holding the lock (an automatic update, say) is
# waited for, up to LOCK_WAIT seconds (600 by default).
set -eu
pkgs="g++ make cmake ninja-build ccache libgtest-dev libgmock-dev googletest pkg-config libffi-dev libsqlite3-dev libgif-dev unixodbc unixodbc-dev libsqliteodbc odbc-postgresql postgresql jq"
if [ "${1:-}" = windows ]; then
  pkgs="$pkgs g++-mingw-w64-x86-64-posix wine wine64 fonts-wine tmux"
fi
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
wait_limit=${LOCK_WAIT:-600}

# Runs an apt-get command; while another package manager holds one of its
# locks, waits and tries again until the limit.
apt_get() {
  local waited=0 log
  log=$(mktemp)
  while true; do
    if $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$wait_limit" "$@" 2>"$log"; then
      rm -f "$log"
      return 0
    fi
    if grep -qiE 'could not get lock|unable to lock|unable to acquire|is another process using it' "$log" && [ "$waited" -lt "$wait_limit" ]; then
      [ "$waited" -eq 0 ] && echo "another package manager holds the lock; waiting for it (up to $wait_limit s)"
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    cat "$log" >&2
    rm -f "$log"
    return 1
  done
}

echo "installing:$missing"
apt_get update -q
apt_get install -y -q --no-install-recommends $missing

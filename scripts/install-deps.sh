#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing:
# the Linux tool chain, and MinGW-w64 with Wine for the Windows program.
set -eu
pkgs="g++ make cmake ninja-build libgtest-dev libgmock-dev googletest pkg-config libffi-dev libsqlite3-dev"
pkgs="$pkgs g++-mingw-w64-x86-64-posix wine wine64 fonts-wine"
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing

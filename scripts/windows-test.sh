#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and runs its tests under Wine,
# headless: Wine's null graphics driver stands in for a display, so no X
# server is needed. Usage: scripts/windows-test.sh [build-dir] [jobs]
# The Wine prefix lives in the build directory and is made once.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${2:-$(nproc)}
wine_loader=/usr/lib/wine/wine64

mkdir -p "$build"
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=fixme-all
export WINELOADER=$wine_loader
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # The null graphics driver, set before the prefix is first booted.
  printf 'WINE REGISTRY Version 2\n\n#arch=win64\n\n[Software\\\\Wine\\\\Drivers]\n"Graphics"="null"\n' \
    >"$WINEPREFIX/user.reg"
  "$wine_loader" wineboot --init </dev/null >/dev/null 2>&1
  # No debugger: a program that crashes ends at once instead of waiting in winedbg.
  "$wine_loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d "" /f </dev/null >/dev/null 2>&1
  wineserver -w
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  for f in marlett tahoma tahomabd; do
    [ -f "/usr/share/wine/fonts/$f.ttf" ] && cp "/usr/share/wine/fonts/$f.ttf" "$fonts/"
  done
fi

# A persistent wineserver, warmed up once: every test process then starts in
# a fraction of a second and none waits for helpers holding its pipes open.
wineserver -p </dev/null >/dev/null 2>&1
"$wine_loader" wineboot </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
  gen=""
  command -v ninja >/dev/null 2>&1 && gen="-G Ninja"
  cmake -S . -B "$build" $gen -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs"
# Wine now and then fails to start a process at all ("failed to map the
# shared user data"); a test that fails is run again, up to three times, so
# that such a start-up failure does not count as the test's own.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:3

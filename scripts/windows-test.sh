#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and runs its tests under Wine,
# headless: Wine's null graphics driver stands in for a display, so no X
# server is needed. Usage: scripts/windows-test.sh [build-dir] [jobs] [label]
# (with a CTest label only the tests carrying it run, e.g. "bridges").
#
# The tests run in parallel, each worker in a Wine prefix of its own (with its
# own wineserver, which would otherwise be the bottleneck):
# <build-dir>/wine/0 .. jobs-1, made once. scripts/wine-run.sh, CTest's
# emulator, picks the prefix of the slot CTest gives the test.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${2:-$(nproc)}
label=${3:-}
wine_loader=/usr/lib/wine/wine64

mkdir -p "$build"
export FW_WINE_PREFIXES="$PWD/$build/wine"
export WINEDEBUG=fixme-all
export WINELOADER=$wine_loader
unset DISPLAY WAYLAND_DISPLAY

make_first_prefix() {
  local prefix=$1
  echo "making the Wine prefix $prefix"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # The null graphics driver, set before the prefix is first booted.
  printf 'WINE REGISTRY Version 2\n\n#arch=win64\n\n[Software\\\\Wine\\\\Drivers]\n"Graphics"="null"\n' \
    >"$prefix/user.reg"
  WINEPREFIX=$prefix "$wine_loader" wineboot --init </dev/null >/dev/null 2>&1
  # No debugger: a program that crashes ends at once instead of waiting in winedbg.
  WINEPREFIX=$prefix "$wine_loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d "" /f </dev/null >/dev/null 2>&1
  # "Courier New" (the test screens' own label font) stands for Liberation
  # Mono, so that the tests of labels in their own fonts run.
  WINEPREFIX=$prefix "$wine_loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "Courier New" /d "Liberation Mono" /f </dev/null >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  local fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  for f in marlett tahoma tahomabd; do
    [ -f "/usr/share/wine/fonts/$f.ttf" ] && cp "/usr/share/wine/fonts/$f.ttf" "$fonts/"
  done
  touch "$prefix/.made"
}

# Further prefixes are copies of the first; the system directory (most of a
# prefix, and only read by the tests) is shared through hard links. The
# copy keeps the prefix's hidden files: without its ".update-timestamp" Wine
# takes a copy for out of date, and its first process starts "wineboot
# --init" behind the test (setup of wine.inf, services, browser), so that the
# first tests in each copy could wait on it past their timeout.
copy_prefix() {
  local from=$1 to=$2
  rm -rf "$to"
  mkdir -p "$to/drive_c"
  local item
  for item in "$from"/* "$from"/.[!.]* "$from"/drive_c/* "$from"/drive_c/.[!.]*; do
    [ -e "$item" ] || continue
    case "$item" in
      "$from/drive_c" | "$from/.made") ;;
      "$from/drive_c/windows") cp -al "$item" "$to/drive_c/" ;;
      "$from"/drive_c/*) cp -a "$item" "$to/drive_c/" ;;
      *) cp -a "$item" "$to/" ;;
    esac
  done
  touch "$to/.made"
}

# A prefix is ready when it was made whole and Wine will not update it on
# its first process: its time stamp is that of the installed wine.inf.
wine_inf=/usr/share/wine/wine.inf
prefix_ready() {
  [ -f "$1/.made" ] || return 1
  [ -f "$wine_inf" ] || return 0
  [ "$(cat "$1/.update-timestamp" 2>/dev/null)" = "$(stat -c %Y "$wine_inf")" ]
}

prefix_ready "$FW_WINE_PREFIXES/0" || make_first_prefix "$FW_WINE_PREFIXES/0"
for ((i = 1; i < jobs; i++)); do
  prefix_ready "$FW_WINE_PREFIXES/$i" || copy_prefix "$FW_WINE_PREFIXES/0" "$FW_WINE_PREFIXES/$i"
done

# A persistent wineserver in each prefix, warmed up once: every test process
# then starts in a fraction of a second and none waits for helpers holding
# its pipes open.
stop_servers() {
  for ((i = 0; i < jobs; i++)); do WINEPREFIX="$FW_WINE_PREFIXES/$i" wineserver -k >/dev/null 2>&1 || true; done
}
trap stop_servers EXIT
for ((i = 0; i < jobs; i++)); do
  (
    export WINEPREFIX="$FW_WINE_PREFIXES/$i"
    wineserver -p </dev/null >/dev/null 2>&1
    "$wine_loader" wineboot </dev/null >/dev/null 2>&1
  ) &
done
wait

# Optimised as the Linux build, but without debug information unless
# FW_WIN_DEBUG_INFO=1: MinGW objects with it are ten times larger, and the
# static test programs compile and link far more slowly (a test file took
# 33 s with it and 20 s without).
# The image libraries (libpng, libjpeg-turbo) cross-built once into the
# build directory, before the first configure finds them.
bash scripts/mingw-deps.sh "$build/mingw-deps" "$jobs"
if [ ! -f "$build/CMakeCache.txt" ]; then
  gen=""
  command -v ninja >/dev/null 2>&1 && gen="-G Ninja"
  if [ "${FW_WIN_DEBUG_INFO:-0}" = 1 ]; then
    cmake -S . -B "$build" $gen -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
  else
    cmake -S . -B "$build" $gen -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
  fi
fi
cmake --build "$build" -j "$jobs"

# One "wine" slot per prefix; every test of the cross build takes one. The
# tests on an X server (mswin/tests/x11/) take an "x11" slot instead: each
# brings its own X server and prefix, and half the jobs run them at once.
spec="$PWD/$build/wine-slots.json"
slots() {
  local n=$1
  for ((i = 0; i < n; i++)); do
    [ "$i" -gt 0 ] && printf ', '
    printf '{"id": "%d", "slots": 1}' "$i"
  done
}
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"wine": [%s], "x11": [%s]}]}\n' \
    "$(slots "$jobs")" "$(slots $(((jobs + 1) / 2)))"
} >"$spec"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 \
  --resource-spec-file "$spec" ${label:+-L "$label"}

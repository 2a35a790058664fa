#!/usr/bin/env bash
# Cross-builds the image libraries of the Windows program, libpng and
# libjpeg-turbo, from Debian's source packages with MinGW-w64, as static
# libraries under PREFIX (default build-win/mingw-deps). zlib comes from
# Debian's libz-mingw-w64-dev. The sources are fetched with apt-get source
# through a source list of our own (the machine's lists stay as they are);
# nothing is done when PREFIX already holds both libraries of this script.
# Usage: scripts/mingw-deps.sh [PREFIX] [JOBS]
set -eu
cd "$(dirname "$0")/.."
root=$PWD
prefix=${1:-build-win/mingw-deps}
jobs=${2:-$(nproc)}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
stamp="$prefix/.built-$(sha1sum "$0" | cut -c1-12)"
[ -f "$stamp" ] && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src $mirror $suite main" >"$work/sources.list"
apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root -q)
echo "fetching the sources of libpng and libjpeg-turbo ($suite)"
apt-get "${apt_opts[@]}" update >/dev/null
(cd "$work/src" && apt-get "${apt_opts[@]}" source libpng1.6 libjpeg-turbo >/dev/null)

toolchain="$root/cmake/mingw-toolchain.cmake"
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/x86_64-w64-mingw32"
  -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)
command -v ninja >/dev/null 2>&1 || common=("${common[@]:2}")

jpeg_src=$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
echo "building libjpeg-turbo"
cmake -S "$jpeg_src" -B "$work/jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF >/dev/null
cmake --build "$work/jpeg" -j "$jobs" --target jpeg-static >/dev/null
# Only the library and its headers: the tools are not needed.
mkdir -p "$prefix/lib" "$prefix/include"
cp "$work/jpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
cp "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$work/jpeg/jconfig.h" "$prefix/include/"

png_src=$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
echo "building libpng"
cmake -S "$png_src" -B "$work/png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
cmake --build "$work/png" -j "$jobs" --target png_static >/dev/null
cp "$work/png/libpng16.a" "$prefix/lib/libpng16.a"
cp "$png_src/png.h" "$png_src/pngconf.h" "$work/png/pnglibconf.h" "$prefix/include/"
rm -f "$prefix"/.built-*
touch "$stamp"
echo "image libraries ready in $prefix"

#!/usr/bin/env bash
# Cross-builds the image libraries of the Windows program, libpng and
# libjpeg-turbo (its SIMD code assembled with nasm), then libhpdf and giflib
# (below), from Debian's source packages with MinGW-w64, as static libraries
# under PREFIX (default build-win/mingw-deps). zlib comes from Debian's
# libz-mingw-w64-dev. The sources are fetched with apt-get source through a
# source list and apt state of our own (the machine's lists stay as they
# are; apt checks the files against the signed index): the upstream version
# of the Linux packages (libpng-dev, libjpeg-dev) at the newest Debian
# revision the mirror serves, else the newest version it has. Nothing is
# done when PREFIX already holds both image libraries of this script and of
# those versions.
# Usage: scripts/mingw-deps.sh [PREFIX] [JOBS]
set -eu
cd "$(dirname "$0")/.."
root=$PWD
prefix=${1:-build-win/mingw-deps}
jobs=${2:-$(nproc)}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
command -v nasm >/dev/null 2>&1 || {
  echo "nasm is missing (scripts/install-deps.sh windows installs it)" >&2
  exit 1
}
# The upstream versions of the Linux build's libraries (empty when the
# packages are not installed: then the newest the mirror has).
upstream() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null | sed -e 's/^[0-9]*://' -e 's/-[^-]*$//'
}
png_upstream=$(upstream libpng-dev)
jpeg_upstream=$(upstream libjpeg62-turbo-dev)
stamp="$prefix/.built-$(sha1sum "$0" | cut -c1-12)-png${png_upstream:-any}-jpeg${jpeg_upstream:-any}"
[ -f "$stamp" ] && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src $mirror $suite main" >"$work/sources.list"
apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root -q)
apt-get "${apt_opts[@]}" update >/dev/null
# The newest source version of PACKAGE whose upstream version is UPSTREAM
# (any when empty), from the versions the mirror lists.
pick() {
  local package=$1 want=$2 v best=""
  for v in $(apt-cache "${apt_opts[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p'); do
    if [ -n "$want" ]; then
      local up=${v#*:}
      [ "${up%-*}" = "$want" ] || continue
    fi
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  if [ -z "$best" ] && [ -n "$want" ]; then
    echo "the mirror has no $package $want; taking its newest" >&2
    pick "$package" ""
    return
  fi
  echo "$best"
}
png_version=$(pick libpng1.6 "$png_upstream")
jpeg_version=$(pick libjpeg-turbo "$jpeg_upstream")
[ -n "$png_version" ] && [ -n "$jpeg_version" ] || {
  echo "the mirror lists no source of libpng1.6 or libjpeg-turbo" >&2
  exit 1
}
echo "fetching the sources of libpng $png_version and libjpeg-turbo $jpeg_version ($suite)"
(cd "$work/src" && apt-get "${apt_opts[@]}" source "libpng1.6=$png_version" "libjpeg-turbo=$jpeg_version" >/dev/null)

toolchain="$root/cmake/mingw-toolchain.cmake"
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/x86_64-w64-mingw32"
  -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)
command -v ninja >/dev/null 2>&1 || common=("${common[@]:2}")

jpeg_src=$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
echo "building libjpeg-turbo (SIMD with nasm)"
cmake -S "$jpeg_src" -B "$work/jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER="$(command -v nasm)" \
  -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF >/dev/null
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

# libhpdf (the PDF library's base) and giflib (the HTML navigation images),
# each from its Debian source package. Where the packaging part of a source
# package cannot be fetched, its upstream tarball (checked by apt against the
# .dsc) is used as it stands; where neither can, the Windows program goes
# without it (no PDF library, no navigation images) and says so at configure.
fetch_source() {  # PACKAGE: unpacks into $work/src2/PACKAGE, or fails
  local dir="$work/src2/$1"
  mkdir -p "$dir"
  if (cd "$dir" && apt-get "${apt_opts[@]}" source "$1" >/dev/null 2>&1); then
    return 0
  fi
  local orig
  orig=$(find "$dir" -maxdepth 1 -name "${1}_*.orig.tar.*" | head -1)
  [ -n "$orig" ] || return 1
  rm -rf "$dir"/*/
  tar -xf "$orig" -C "$dir"
}
if fetch_source libharu; then
  echo "building libhpdf"
  hpdf_src=$(find "$work/src2/libharu" -mindepth 1 -maxdepth 1 -type d | head -1)
  cmake -S "$hpdf_src" -B "$work/hpdf" "${common[@]}" -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON \
    -DLIBHPDF_EXAMPLES=OFF -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" >/dev/null
  cmake --build "$work/hpdf" -j "$jobs" >/dev/null
  cp "$work/hpdf/src/libhpdfs.a" "$prefix/lib/libhpdf.a"
  cp "$hpdf_src"/include/hpdf*.h "$work/hpdf/include/hpdf_config.h" "$prefix/include/"
else
  echo "the source of libharu cannot be fetched: the Windows program will have no PDF library" >&2
fi
if fetch_source giflib; then
  echo "building giflib"
  gif_src=$(find "$work/src2/giflib" -mindepth 1 -maxdepth 1 -type d | head -1)
  mkdir -p "$work/gif"
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    x86_64-w64-mingw32-gcc-posix -O2 -c "$gif_src/$f.c" -o "$work/gif/$f.o"
  done
  rm -f "$prefix/lib/libgif.a"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libgif.a" "$work/gif"/*.o
  cp "$gif_src/gif_lib.h" "$prefix/include/"
else
  echo "the source of giflib cannot be fetched: the Windows program will have no navigation images" >&2
fi

rm -f "$prefix"/.built-*
touch "$stamp"
echo "image libraries ready in $prefix"

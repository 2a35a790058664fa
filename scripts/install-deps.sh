#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
#   scripts/install-deps.sh            the Linux tool chain (with libpng,
#                                      libjpeg and zlib) and what the tests use
#                                      (googletest, giflib, SQLite, ODBC
#                                      drivers, a PostgreSQL server, an SMTP
#                                      sink, openssl, ghostscript, enscript,
#                                      ImageMagick and djpeg for image_bench,
#                                      wmf2svg for chart metafiles)
#   scripts/install-deps.sh demo [DB]  only what building and running the sample
#                                      needs (make demo); DB sqlite adds SQLite's
#                                      ODBC driver, postgresql a PostgreSQL server
#                                      and its ODBC driver
#   scripts/install-deps.sh windows    the test set and MinGW-w64, Wine and tmux
#                                      for the Windows program and its tests,
#                                      Xvfb, xdotool and ImageMagick for its
#                                      tests on an X server, Xorg with its
#                                      dummy video driver for a desktop of
#                                      two monitors;
#                                      mingw-w64-tools gives widl for the test
#                                      components' type libraries; zlib for
#                                      MinGW, dpkg-dev and nasm (libjpeg-turbo's
#                                      SIMD code) for the image libraries
#                                      scripts/mingw-deps.sh cross-builds from
#                                      Debian's sources
# Another package manager holding the lock (an automatic update, say) is
# waited for, up to LOCK_WAIT seconds (600 by default).
set -eu
build="g++ make cmake ninja-build ccache pkg-config libffi-dev unixodbc unixodbc-dev libedit-dev libxml2-dev libcurl4-openssl-dev openjdk-17-jdk-headless libpng-dev libjpeg-dev zlib1g-dev libhpdf-dev fonts-liberation2 fonts-dejavu-core fonts-urw-base35"
tests="libgtest-dev qpdf poppler-utils libgmock-dev googletest libsqlite3-dev libgif-dev libxml2-utils chromium libsqliteodbc odbc-postgresql postgresql jq python3-aiosmtpd openssl ghostscript enscript imagemagick libjpeg-turbo-progs libwmf-bin"
case "${1:-}" in
  demo)
    pkgs="$build"
    case "${2:-trn}" in
      sqlite) pkgs="$pkgs libsqliteodbc" ;;
      postgresql) pkgs="$pkgs odbc-postgresql postgresql" ;;
    esac
    ;;
  windows) pkgs="$build $tests g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev dpkg-dev nasm wine wine64 fonts-wine tmux xvfb xserver-xorg-core xserver-xorg-video-dummy xdotool imagemagick" ;;
  *) pkgs="$build $tests" ;;
esac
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

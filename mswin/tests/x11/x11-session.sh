#!/usr/bin/env bash
# A desktop session for the Windows program's tests on a real X server:
# Xvfb on a free display and a Wine prefix of its own with the X11 graphics
# driver, unmanaged windows (no window manager runs), its desktop started.
#
#   x11-session.sh start DIR               starts the session; DIR/display
#                                          names the display (":N")
#   x11-session.sh run DIR PROGRAM ARGS    starts PROGRAM in the background:
#                                          DIR/app.pid, then DIR/app.status
#                                          when it ends (output in DIR/app.out
#                                          and DIR/app.err)
#   x11-session.sh exec DIR PROGRAM ARGS   runs PROGRAM in the foreground;
#                                          its output and status are passed on
#   x11-session.sh env DIR                 prints the session's environment
#                                          (DISPLAY, WINEPREFIX ...) as
#                                          shell assignments
#   x11-session.sh prepare                 makes the cached prefix (below)
#                                          now, so that no session's start
#                                          pays for it
#   x11-session.sh stop DIR                ends what start and run started,
#                                          by process id, and removes the
#                                          session's prefix
#
# A new prefix takes Wine some ten seconds to make: with FW_X11_PREFIX_CACHE
# set to a directory, the first session makes one there and every session
# copies it (the system directory through hard links).
#
# With FW_X11_XORG_CONFIG naming an Xorg configuration (the dummy video
# driver, with several monitors, say), start runs Xorg with it instead of
# Xvfb; its log is DIR/xorg.log.
set -u
loader=${WINELOADER:-/usr/lib/wine/wine64}
server=${WINESERVER:-$(dirname "$loader")/wineserver}
[ -x "$server" ] || server=$(command -v wineserver)

die() {
  echo "x11-session: $*" >&2
  exit 2
}

usage() {
  die "usage: x11-session.sh start|run|exec|env|stop DIR [PROGRAM ARGS...] | prepare"
}

# The session's environment, as its programs see it.
session_env() {
  local dir=$1
  export DISPLAY WINEPREFIX="$dir/prefix" WINELOADER="$loader" WINEDEBUG=${WINEDEBUG:-fixme-all}
  DISPLAY=$(cat "$dir/display") || die "$dir holds no session"
  unset WAYLAND_DISPLAY
}

# A prefix with the X11 driver and unmanaged windows, set before its first
# boot; no debugger, so a crashing program ends at once.
make_prefix() {
  local prefix=$1
  mkdir -p "$prefix"
  printf 'WINE REGISTRY Version 2\n\n#arch=win64\n\n[Software\\\\Wine\\\\Drivers]\n"Graphics"="x11"\n\n[Software\\\\Wine\\\\X11 Driver]\n"Managed"="N"\n"Decorated"="Y"\n' \
    >"$prefix/user.reg"
  WINEPREFIX=$prefix "$loader" wineboot --init </dev/null >/dev/null 2>&1
  WINEPREFIX=$prefix "$loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d "" /f </dev/null >/dev/null 2>&1
  # "Courier New", the test screens' label font, stands for Liberation Mono.
  WINEPREFIX=$prefix "$loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "Courier New" /d "Liberation Mono" /f </dev/null >/dev/null 2>&1
  WINEPREFIX=$prefix "$server" -w
  local fonts="$prefix/drive_c/windows/Fonts" f
  mkdir -p "$fonts"
  for f in marlett tahoma tahomabd; do
    [ -f "/usr/share/wine/fonts/$f.ttf" ] && cp "/usr/share/wine/fonts/$f.ttf" "$fonts/"
  done
  touch "$prefix/.made"
}

# The cached prefix, made once under a lock so that parallel sessions wait
# for the first one; then a copy of it, hidden files included (without its
# ".update-timestamp" Wine would run "wineboot --init" behind the session's
# first program).
copy_cached_prefix() {
  local cache=$1 to=$2 item
  mkdir -p "$cache"
  FW_X11_PREFIX_CACHE=$cache cmd_prepare >/dev/null
  mkdir -p "$to/drive_c"
  for item in "$cache/prefix"/* "$cache/prefix"/.[!.]* "$cache/prefix"/drive_c/* "$cache/prefix"/drive_c/.[!.]*; do
    [ -e "$item" ] || continue
    case "$item" in
      "$cache/prefix/drive_c") ;;
      "$cache/prefix/drive_c/windows") cp -al "$item" "$to/drive_c/" ;;
      "$cache/prefix"/drive_c/*) cp -a "$item" "$to/drive_c/" ;;
      *) cp -a "$item" "$to/" ;;
    esac
  done
}

# Xvfb on the first free display: it writes the number it took to the pipe
# given with -displayfd once it accepts clients.
start_xvfb() {
  local dir=$1 fifo="$dir/displayfd" number=""
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  read -r number <"$fifo"
  rm -f "$fifo"
  [ -n "$number" ] || die "Xvfb did not start (see $dir/xvfb.log)"
  echo ":$number" >"$dir/display"
}

# Xorg with the given configuration on the first free display, as Xvfb
# above; its process id goes to the same file.
start_xorg() {
  local dir=$1 config=$2 fifo="$dir/displayfd" number=""
  rm -f "$fifo"
  mkfifo "$fifo"
  mkdir -p "$dir/xorg.conf.d"
  Xorg -displayfd 3 -config "$config" -configdir "$dir/xorg.conf.d" -logfile "$dir/xorg.log" -noreset -nolisten tcp \
    3>"$fifo" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  read -r number <"$fifo"
  rm -f "$fifo"
  [ -n "$number" ] || die "Xorg did not start (see $dir/xorg.log)"
  echo ":$number" >"$dir/display"
}

cmd_start() {
  local dir=$1 config=${FW_X11_XORG_CONFIG:-}
  if [ -n "$config" ]; then
    command -v Xorg >/dev/null || die "Xorg is needed (scripts/install-deps.sh windows installs it)"
  else
    command -v Xvfb >/dev/null || die "Xvfb is needed (scripts/install-deps.sh windows installs it)"
  fi
  mkdir -p "$dir" || die "cannot make $dir"
  dir=$(cd "$dir" && pwd)
  [ -f "$dir/xvfb.pid" ] && die "$dir already holds a session"
  if [ -n "$config" ]; then
    start_xorg "$dir" "$config"
  else
    start_xvfb "$dir"
  fi
  rm -rf "$dir/prefix"
  if [ -n "${FW_X11_PREFIX_CACHE:-}" ]; then
    copy_cached_prefix "$FW_X11_PREFIX_CACHE" "$dir/prefix"
  else
    make_prefix "$dir/prefix"
  fi
  session_env "$dir"
  # A wineserver of the session's own that stays up between programs (so
  # none waits for helpers holding its pipes), and the desktop process,
  # which the first program that touches the window system starts.
  "$server" -f -p </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/wineserver.pid"
  "$loader" wineboot </dev/null >/dev/null 2>&1
  "$loader" cmd /c exit 0 </dev/null >/dev/null 2>&1
  echo "x11-session: display $DISPLAY, prefix $WINEPREFIX"
}

cmd_run() {
  local dir=$1
  shift
  [ $# -ge 1 ] || usage
  session_env "$dir"
  rm -f "$dir/app.pid" "$dir/app.status"
  # The watcher waits for the program and writes its status; it keeps no
  # descriptor of the caller's open, so a caller reading our output is not
  # held up by it.
  # A program that ends in failure without having written a byte did not
  # start (Wine, on a loaded machine, now and then fails to start one): it
  # is started once more, and its first error output is kept beside.
  (
    for attempt in 1 2; do
      "$loader" "$@" </dev/null >"$dir/app.out" 2>"$dir/app.err" &
      pid=$!
      echo "$pid" >"$dir/app.pid.new" && mv "$dir/app.pid.new" "$dir/app.pid"
      wait "$pid"
      status=$?
      [ "$status" -ne 0 ] && [ ! -s "$dir/app.out" ] && [ "$attempt" -eq 1 ] || break
      mv "$dir/app.err" "$dir/app.err.first"
    done
    echo "$status" >"$dir/app.status.new" && mv "$dir/app.status.new" "$dir/app.status"
  ) </dev/null >/dev/null 2>&1 &
  while [ ! -s "$dir/app.pid" ]; do sleep 0.05; done
}

cmd_exec() {
  local dir=$1
  shift
  [ $# -ge 1 ] || usage
  session_env "$dir"
  exec "$loader" "$@"
}

cmd_env() {
  session_env "$1"
  printf 'DISPLAY=%q\nWINEPREFIX=%q\nWINELOADER=%q\nWINEDEBUG=%q\n' "$DISPLAY" "$WINEPREFIX" "$WINELOADER" "$WINEDEBUG"
}

# Ends one process by its id and waits until it is gone.
end_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
}

cmd_stop() {
  local dir=$1
  [ -d "$dir" ] || die "no session in $dir"
  dir=$(cd "$dir" && pwd)
  [ -f "$dir/app.pid" ] && [ ! -f "$dir/app.status" ] && end_pid "$(cat "$dir/app.pid")"
  # Every Windows process of the session lives in its own prefix: its
  # wineserver ends them all, then itself.
  if [ -f "$dir/wineserver.pid" ]; then
    WINEPREFIX="$dir/prefix" "$server" -k >/dev/null 2>&1
    end_pid "$(cat "$dir/wineserver.pid")"
    rm -f "$dir/wineserver.pid"
  fi
  if [ -f "$dir/xvfb.pid" ]; then
    end_pid "$(cat "$dir/xvfb.pid")"
    rm -f "$dir/xvfb.pid"
  fi
  rm -rf "$dir/prefix"
}

cmd_prepare() {
  [ -n "${FW_X11_PREFIX_CACHE:-}" ] || die "prepare needs FW_X11_PREFIX_CACHE"
  mkdir -p "$FW_X11_PREFIX_CACHE"
  (
    flock 9
    [ -f "$FW_X11_PREFIX_CACHE/prefix/.made" ] ||
      { rm -rf "$FW_X11_PREFIX_CACHE/prefix"; make_prefix "$FW_X11_PREFIX_CACHE/prefix"; }
  ) 9>"$FW_X11_PREFIX_CACHE/.lock"
  [ -f "$FW_X11_PREFIX_CACHE/prefix/.made" ] || die "the prefix was not made"
  echo "x11-session: prefix $FW_X11_PREFIX_CACHE/prefix"
}

[ "${1:-}" = prepare ] && { cmd_prepare; exit; }
[ $# -ge 2 ] || usage
command=$1
shift
case "$command" in
  start) cmd_start "$1" ;;
  run) cmd_run "$@" ;;
  exec) cmd_exec "$@" ;;
  env) cmd_env "$1" ;;
  stop) cmd_stop "$1" ;;
  *) usage ;;
esac

#!/usr/bin/env bash
# Runs formwork on the sample application with the run-time files of the build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
share=$build/share
# The setup file names the message, key and video files; the terminal type
# picks the key and video files.
export SMVARS=${SMVARS:-$share/smvars.bin}
export TERM=${TERM:-xterm}
# The file search finds the system library and the application's library in
# these directories (';' separates them); the application's screens are
# members of demo.lib, opened at start-up.
export SMPATH=${SMPATH:-$share}
export SMFLIBS=${SMFLIBS:-demo.lib}
cd "$here"
"$build/bin/formwork" "${@:-main}"
status=$?
if [ "$status" -eq 2 ]; then
  echo "formwork could not start the sample application (see the message above);" >&2
  echo "the README says which parts of the engine are not built yet." >&2
fi
exit "$status"

#!/bin/bash
# Warns when the disk a build goes to has less room than the build needs: a
# full disk stops the compiler half-way, often without a message that says so.
# Usage: scripts/check-disk.sh <build-dir> <gigabytes needed>
dir=$1
need_gb=$2
probe=$dir
while [ ! -d "$probe" ]; do probe=$(dirname "$probe"); done
free_kb=$(df -Pk "$probe" | awk 'NR == 2 { print $4 }')
[ -n "$free_kb" ] || exit 0
free_gb=$((free_kb / 1024 / 1024))
if [ "$free_gb" -lt "$need_gb" ]; then
  echo "warning: $free_gb GB free on the disk of $dir; this build needs about $need_gb GB." >&2
  echo "warning: a full disk stops the build (\"No space left on device\"); remove old build folders first." >&2
fi
exit 0

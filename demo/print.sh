#!/bin/sh
# The sample's printer: the report viewer's File > Print writes the pages as
# PostScript into a file and runs this with the file's name (SPOOL_COMMAND of
# the rwviewpr.ini the build writes beside the run-time files). The
# system's printer takes it through lp, else lpr.
file=$1
if [ -z "$file" ] || [ ! -f "$file" ]; then
  echo "print.sh: no file to print" >&2
  exit 2
fi
if command -v lp >/dev/null 2>&1; then
  exec lp "$file"
fi
if command -v lpr >/dev/null 2>&1; then
  exec lpr "$file"
fi
# In lines short enough for the viewer's message.
printf '%s\n' "No printer command: install lp or lpr (cups-client or cups-bsd)," \
  "or name another command as SPOOL_COMMAND in the printer settings" "file rwviewpr.ini." >&2
exit 1

#!/usr/bin/env bash
# Checks the README and docs/ as a reader meets them: every table row has
# as many cells as its header (a "|" inside a code span splits a cell too,
# so it is written "\|"), every document of docs/ that a text names is
# there, and no line of docs/ outside an example is a dated diary entry
# (history belongs in commit messages; the README's examples show dates). Prints each fault as FILE:LINE: what.
set -eu
root=${1:?usage: check-docs.sh SOURCE_DIR}
cd "$root"
status=0
for file in README.md docs/*.md; do
  [ -f "$file" ] || continue
  dated=1
  [ "$file" = README.md ] && dated=0
  out=$(awk -v file="$file" -v dated="$dated" '
    function cells(line,   s) {
      s = line
      gsub(/\\\|/, "", s)
      sub(/^[ \t]*\|/, "", s)
      sub(/\|[ \t]*$/, "", s)
      return gsub(/\|/, "|", s) + 1
    }
    /^```/ { fence = !fence; next }
    fence { next }
    /^\|/ {
      if (!in_table) { in_table = 1; want = cells($0); head = NR }
      else if (cells($0) != want)
        printf "%s:%d: %d cells, the table of line %d has %d\n", file, NR, cells($0), head, want
      next
    }
    { in_table = 0 }
    dated && !/^    / && /(^|[^0-9])(19|20)[0-9][0-9]-[01][0-9]-[0-3][0-9]([^0-9]|$)/ {
      printf "%s:%d: a dated entry\n", file, NR
    }
  ' "$file")
  for doc in $(grep -o 'docs/[A-Za-z0-9_-]*\.md' "$file" | sort -u); do
    [ -f "$doc" ] || out+=$'\n'"$file: names $doc, which is not there"
  done
  if [ "$file" != README.md ]; then
    for doc in $(grep -o '`[a-z0-9_-]*\.md`' "$file" | tr -d '`' | sort -u); do
      [ -f "docs/$doc" ] || [ -f "$doc" ] || out+=$'\n'"$file: names $doc, which is not there"
    done
  fi
  out=$(printf '%s' "$out" | sed '/^$/d')
  if [ -n "$out" ]; then
    printf '%s\n' "$out"
    status=1
  fi
done
exit $status

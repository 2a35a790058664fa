#!/usr/bin/env bash
# The docs check on a small tree of its own: each case is a file, the text
# it holds, and the fault the check must name (empty: none).
set -eu
check=${1:?usage: check-docs-test.sh CHECK_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs"

# file ; the lines (\n between them) ; the fault the check must print
cases=(
  'docs/a.md;| a | b |\n|---|---|\n| `x|y` | z |;docs/a.md:3: 3 cells, the table of line 1 has 2'
  'docs/b.md;| a | b |\n|---|---|\n| `x\|y` | z |;'
  'docs/c.md;| a | b |\n|---|\n| one | two |;docs/c.md:2: 1 cells, the table of line 1 has 2'
  'docs/d.md;```\n| a | b |\n| c |\n```;'
  'docs/e.md;Read `nosuch.md` first.;docs/e.md: names nosuch.md, which is not there'
  'docs/f.md;See docs/gone.md and `a.md`.;docs/f.md: names docs/gone.md, which is not there'
  'docs/g.md;- Third session of 2026-12-17: merged the menus.;docs/g.md:1: a dated entry'
  'docs/h.md;An example:\n\n    Date     2026-12-14;'
  'README.md;The date is written 2026-02-30 in the example.;'
)

want=""
for c in "${cases[@]}"; do
  IFS=';' read -r file text fault <<<"$c"
  printf '%b\n' "$text" >"$tree/$file"
  [ -n "$fault" ] && want+="$fault"$'\n'
done

got=$(bash "$check" "$tree" || true)
if [ "$(printf '%s' "$want" | sort)" != "$(printf '%s\n' "$got" | sed '/^$/d' | sort)" ]; then
  echo "the check printed:" >&2
  printf '%s\n' "$got" >&2
  echo "where it should print:" >&2
  printf '%s' "$want" >&2
  exit 1
fi
# A tree without a fault passes.
rm "$tree"/docs/{a,c,e,f,g}.md
bash "$check" "$tree"

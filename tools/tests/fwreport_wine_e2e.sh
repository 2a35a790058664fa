#!/usr/bin/env bash
# End-to-end for the Windows report runner: fwreport.exe runs the sample's
# customer report under Wine into a text file, a PostScript file and a
# metafile, and plays the metafile back onto text (-p). The text must be the
# golden text of the Linux build (line ends aside); ghostscript must render
# the PostScript and find the text's words in it, in order; the played text
# must be the direct text.
#
# Usage: fwreport_wine_e2e.sh FWREPORT.EXE SHARE-DIR GOLDEN-TEXT
# Run by CTest in the Windows build; the Wine prefix is chosen as
# scripts/wine-run.sh chooses it.
set -u
exe=$1 share=$2 golden=$3
loader=${WINELOADER:-/usr/lib/wine/wine64}
if [ -n "${FW_WINE_PREFIXES:-}" ]; then
  slot=0
  case "${CTEST_RESOURCE_GROUP_0_WINE:-}" in
    id:*) slot=${CTEST_RESOURCE_GROUP_0_WINE#id:}; slot=${slot%%,*} ;;
  esac
  export WINEPREFIX="$FW_WINE_PREFIXES/$slot"
fi
command -v gs >/dev/null || { echo "ghostscript is needed (scripts/install-deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# The same invocation as the sample's F8 (demo/accounts.txt), with each
# output of its own.
report="custlist!customer('Ada Lovelace', 'London', '1250.75')"
# The metafile and the text it is compared with have the same page length
# and margins (unset, a metafile keeps letter paper and a quarter inch round
# it, the text driver ten inches and its own margins).
margins="lines=66 leftmargin=0 rightmargin=0 topmargin=0 bottommargin=0"
WINEDEBUG=-all SMVARS="$share/smvars.bin" SMPATH="$share" "$loader" "$exe" -l "$share/demo.lib" \
  -p "customer.rwm output=played.txt" \
  "$report output=customer.txt" "$report driver=postscript output=customer.ps" \
  "$report $margins output=same.txt" "$report $margins driver=rwmetafile output=customer.rwm" >"$work/run.log" 2>&1
status=$?
[ "$status" = 0 ] || { fail "fwreport.exe ended with $status"; cat "$work/run.log"; }

# The text: the Linux build's, with the Windows line ends.
if [ -f customer.txt ]; then
  grep -q $'\r$' customer.txt || fail "the text file has no Windows line ends"
  if tr -d '\r' <customer.txt | cmp -s - "$golden"; then
    echo "ok: the text is the golden text"
  else
    fail "the text differs from $golden:"
    diff <(tr -d '\r' <customer.txt) "$golden"
  fi
else
  fail "no text file"
fi

# The PostScript: rendered without an error, its text the golden words in order.
if [ -f customer.ps ]; then
  tail -1 customer.ps | tr -d '\r' | grep -qx '%%EOF' || fail "the PostScript does not end with %%EOF"
  if gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r36 -sOutputFile="$work/page%d.png" customer.ps \
    >"$work/gs.log" 2>&1 && [ -s "$work/page1.png" ]; then
    echo "ok: ghostscript renders the PostScript"
  else
    fail "ghostscript does not render the PostScript:"
    cat "$work/gs.log"
  fi
  words() { tr -s ' \t\r\n' '\n\n\n\n' | sed '/^$/d'; }
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- customer.ps 2>&1 | words >"$work/ps.words"
  words <"$golden" >"$work/golden.words"
  if cmp -s "$work/ps.words" "$work/golden.words"; then
    echo "ok: the PostScript holds the text's words in order"
  else
    fail "the PostScript's words differ from the text's:"
    diff "$work/golden.words" "$work/ps.words"
  fi
else
  fail "no PostScript file"
fi

# The metafile played back onto text.
if [ -f played.txt ] && [ -s same.txt ] && cmp -s played.txt same.txt; then
  echo "ok: the played metafile gives the direct text"
else
  fail "the played metafile does not give the direct text"
  [ -f played.txt ] && diff same.txt played.txt
fi

[ "$failures" = 0 ]

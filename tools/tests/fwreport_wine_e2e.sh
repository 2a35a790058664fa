#!/usr/bin/env bash
# End-to-end for the Windows report runner: fwreport.exe runs the sample's
# customer report and its invoices (on a copy of the sample's database)
# under Wine into text files, PostScript files and metafiles, and plays the
# metafiles back onto text (-p). Each text must be the golden text of the
# Linux build (line ends aside); ghostscript must render the PostScript and
# find the text's words in it, in order; the played text must be the direct
# text. Then the invoices as PDF and the customer list as HTML (below).
#
# Usage: fwreport_wine_e2e.sh FWREPORT.EXE SHARE-DIR GOLDEN-DIR
# Run by CTest in the Windows build; the Wine prefix is chosen as
# scripts/wine-run.sh chooses it.
set -u
exe=$1 share=$2 goldens=$3
loader=${WINELOADER:-/usr/lib/wine/wine64}
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-slot.sh"
command -v gs >/dev/null || { echo "ghostscript is needed (scripts/install-deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

cp "$share/orders.db" "$work/orders.db" || exit 1
# The metafile and the text it is compared with have the same page length
# and margins (unset, a metafile keeps letter paper and a quarter inch round
# it, the text driver ten inches and its own margins).
margins="lines=66 leftmargin=0 rightmargin=0 topmargin=0 bottommargin=0"

# One report: NAME INVOCATION GOLDEN.
check() {
  local name=$1 report=$2 golden=$3
  WINEDEBUG=-all SMVARS="$share/smvars.bin" SMPATH="$share" "$loader" "$exe" -l "$share/demo.lib" \
    -d "WITH ENGINE trn" -d "DECLARE CONNECTION demo WITH DATABASE='orders.db'" \
    -p "$name.rwm output=$name.played" \
    "$report output=$name.txt" "$report driver=postscript output=$name.ps" \
    "$report $margins output=$name.same" "$report $margins driver=rwmetafile output=$name.rwm" \
    >"$work/run.log" 2>&1
  local status=$?
  [ "$status" = 0 ] || { fail "$name: fwreport.exe ended with $status"; cat "$work/run.log"; }

  # The text: the Linux build's, with the Windows line ends.
  if [ -f "$name.txt" ]; then
    grep -q $'\r$' "$name.txt" || fail "$name: the text file has no Windows line ends"
    if tr -d '\r' <"$name.txt" | cmp -s - "$golden"; then
      echo "ok: $name: the text is the golden text"
    else
      fail "$name: the text differs from $golden:"
      diff <(tr -d '\r' <"$name.txt") "$golden"
    fi
  else
    fail "$name: no text file"
  fi

  # The PostScript: every page rendered, its text the golden words in order.
  if [ -f "$name.ps" ]; then
    tail -1 "$name.ps" | tr -d '\r' | grep -qx '%%EOF' || fail "$name: the PostScript does not end with %%EOF"
    local pages
    pages=$(tr -d '\r' <"$name.ps" | grep -c '^%%Page:')
    if gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r36 -sOutputFile="$work/$name-%d.png" "$name.ps" \
      >"$work/gs.log" 2>&1 && [ "$pages" -ge 1 ] && [ -s "$work/$name-$pages.png" ] &&
      [ ! -e "$work/$name-$((pages + 1)).png" ]; then
      echo "ok: $name: ghostscript renders the PostScript's $pages pages"
    else
      fail "$name: ghostscript does not render the PostScript's $pages pages:"
      cat "$work/gs.log"
    fi
    # Frames are lines in PostScript and PDF, characters in the text.
    words() { tr -s ' \t\r\n\f' '\n\n\n\n\n' | sed -E '/^$/d; /^[-|+]+$/d'; }
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- "$name.ps" 2>&1 | words >"$work/ps.words"
    words <"$golden" >"$work/golden.words"
    if cmp -s "$work/ps.words" "$work/golden.words"; then
      echo "ok: $name: the PostScript holds the text's words in order"
    else
      fail "$name: the PostScript's words differ from the text's:"
      diff "$work/golden.words" "$work/ps.words"
    fi
  else
    fail "$name: no PostScript file"
  fi

  # The metafile played back onto text.
  if [ -f "$name.played" ] && [ -s "$name.same" ] && cmp -s "$name.played" "$name.same"; then
    echo "ok: $name: the played metafile gives the direct text"
  else
    fail "$name: the played metafile does not give the direct text"
    [ -f "$name.played" ] && diff "$name.same" "$name.played"
  fi
}

# The customer report as the sample's F8 runs it, and every invoice.
check customer "custlist!customer('Ada Lovelace', 'London', '1250.75')" "$goldens/fwreport_custlist.txt"
check invoice "invoice!invoice" "$goldens/fwreport_invoice.txt"

# The invoices as PDF through the program's PDF library (ZorPDF32.dll beside
# it, the fonts in the share folder): a sound document (qpdf), every font
# embedded (pdffonts), Letter paper and the writer's name (pdfinfo), the
# text's words in order (pdftotext). The customer list as HTML over several
# pages: HTML xmllint reads, with the navigation images beside it.
for t in qpdf pdffonts pdfinfo pdftotext xmllint identify; do
  command -v "$t" >/dev/null || { echo "$t is needed (scripts/install-deps.sh installs it)"; exit 1; }
done
WINEDEBUG=-all SMVARS="$share/smvars.bin" SMPATH="$share" "$loader" "$exe" -l "$share/demo.lib" \
  -d "WITH ENGINE trn" -d "DECLARE CONNECTION demo WITH DATABASE='orders.db'" \
  "invoice!invoice driver=pdf output=invoice.pdf" \
  "custlist!custlist lines=12 driver=html output=list.html" >"$work/run.log" 2>&1
status=$?
[ "$status" = 0 ] || { fail "pdf and html: fwreport.exe ended with $status"; cat "$work/run.log"; }
if [ -s invoice.pdf ]; then
  qpdf --check invoice.pdf >"$work/qpdf.log" 2>&1 && echo "ok: invoice: qpdf finds the PDF sound" ||
    { fail "invoice: qpdf --check:"; cat "$work/qpdf.log"; }
  pdffonts invoice.pdf >"$work/fonts.log" 2>&1
  # From the right of a font's line: emb, sub, uni, object number, generation.
  if [ "$(tail -n +3 "$work/fonts.log" | wc -l)" -ge 1 ] &&
     ! tail -n +3 "$work/fonts.log" | awk '$(NF-4) != "yes" { bad = 1 } END { exit !bad }'; then
    echo "ok: invoice: every font of the PDF is embedded"
  else
    fail "invoice: a font of the PDF is not embedded (or none):"; cat "$work/fonts.log"
  fi
  pdfinfo invoice.pdf >"$work/info.log" 2>&1
  if grep -q '612 x 792 pts' "$work/info.log" && grep -q '^Creator: *Quorvex ReportWriter 7.0' "$work/info.log"; then
    echo "ok: invoice: Letter paper and the writer's name"
  else
    fail "invoice: pdfinfo:"; cat "$work/info.log"
  fi
  words() { tr -s ' \t\r\n\f' '\n\n\n\n\n' | sed -E '/^$/d; /^[-|+]+$/d'; }
  pdftotext -layout invoice.pdf - | words >"$work/pdf.words"
  words <"$goldens/fwreport_invoice.txt" >"$work/golden.words"
  if cmp -s "$work/pdf.words" "$work/golden.words"; then
    echo "ok: invoice: the PDF holds the text's words in order"
  else
    fail "invoice: the PDF's words differ from the text's:"; diff "$work/golden.words" "$work/pdf.words"
  fi
else
  fail "invoice: no PDF file"
fi
if [ -s list.html ]; then
  xmllint --html --noout list.html >"$work/lint.log" 2>&1 && echo "ok: customer list: xmllint reads the HTML" ||
    { fail "customer list: xmllint --html:"; cat "$work/lint.log"; }
  for gif in rwwebpui rwwebpgu rwwebpgd rwwebtpi rwwebtop rwwebind; do
    identify "$gif.gif" 2>&1 | grep -q ' GIF 24x' || fail "customer list: no navigation image $gif.gif beside it"
  done
  grep -q 'src="rwwebpgd.gif"' list.html || fail "customer list: the document shows no navigation image"
else
  fail "customer list: no HTML file"
fi

[ "$failures" = 0 ]

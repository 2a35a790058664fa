#!/usr/bin/env bash
# A report printed under Wine through the Windows printer driver on a
# PostScript printer the test adds to its Wine prefix, the document's output
# name set to a file; the host renders that file with ghostscript: two pages
# with ink, the texts readable. Usage: wine_print_test.sh WINE_RUN TEST_PROGRAM
set -u
run=$1 program=$2
command -v gs >/dev/null 2>&1 || { echo "ghostscript is not installed"; exit 77; }
command -v convert >/dev/null 2>&1 || { echo "ImageMagick is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out="$dir/printed.ps"
winout="Z:$out"
FW_PRINT_OUT="$winout" bash "$run" "$program" \
  --gtest_filter=WindowsPrinterTest.TheDefaultPrinterPrintsToTheOutputFile || { echo "the printing test failed"; exit 1; }
[ -s "$out" ] || { echo "nothing was printed to $out"; exit 1; }
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r40 -sOutputFile="$dir/page%d.png" "$out" ||
  { echo "ghostscript could not render the file"; exit 1; }
pages=$(ls "$dir"/page*.png 2>/dev/null | wc -l)
[ "$pages" -eq 2 ] || { echo "ghostscript rendered $pages pages, not 2"; exit 1; }
for page in "$dir"/page*.png; do
  # Some ink on each page: its darkest pixel is not white.
  min=$(convert "$page" -format '%[fx:int(255*minima)]' info:) || { echo "ImageMagick could not read $page"; exit 1; }
  [ "$min" -lt 128 ] || { echo "$(basename "$page") has no ink"; exit 1; }
done
text=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- "$out" 2>/dev/null)
for want in "Invoice 3005" "Total 42.00"; do
  printf '%s' "$text" | grep -q "$want" || { echo "\"$want\" is not in the printed text: $text"; exit 1; }
done
echo "printed: $pages pages"

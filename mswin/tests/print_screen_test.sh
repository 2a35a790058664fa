#!/usr/bin/env bash
# A screen printed under Wine on a PostScript printer whose port is a file
# (the form window wider than the page, its edges marked black); the host
# renders the file with ghostscript: one page, and the marked picture's
# width to height as the form's. Usage: print_screen_test.sh WINE_RUN TEST_PROGRAM
set -u
run=$1 program=$2
command -v gs >/dev/null 2>&1 || { echo "ghostscript is not installed"; exit 77; }
command -v convert >/dev/null 2>&1 || { echo "ImageMagick is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out="$dir/screen.ps"
FW_PRINT_SCREEN_OUT="Z:${out//\//\\}" bash "$run" "$program" \
  --gtest_filter=MwPrintScreen.AFormWiderThanThePagePrintsOnOnePage || { echo "the printing test failed"; exit 1; }
[ -s "$out" ] || { echo "nothing was printed to $out"; exit 1; }
read -r form_w form_h <"$out.size" || { echo "the test did not give the form's size"; exit 1; }
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r50 -sOutputFile="$dir/page%d.png" "$out" ||
  { echo "ghostscript could not render the file"; exit 1; }
pages=$(ls "$dir"/page*.png 2>/dev/null | wc -l)
[ "$pages" -eq 1 ] || { echo "ghostscript rendered $pages pages, not 1"; exit 1; }
# The black frame's bounding box on the page, and its middle not black.
box=$(convert "$dir/page1.png" -threshold 50% -negate -trim -format '%w %h %X %Y' info:) ||
  { echo "ImageMagick could not read the page"; exit 1; }
read -r w h x y <<<"$box"
x=${x#+} y=${y#+}
page_w=$(convert "$dir/page1.png" -format '%w' info:)
[ "$w" -gt 10 ] && [ "$h" -gt 2 ] || { echo "no picture on the page ($box)"; exit 1; }
# One page wide: the picture spans most of the page's width and stays on it.
[ $((w * 100)) -gt $((page_w * 80)) ] || { echo "the picture is $w of $page_w wide"; exit 1; }
# The aspect within 3 %.
awk -v w="$w" -v h="$h" -v fw="$form_w" -v fh="$form_h" \
  'BEGIN { a = w / h; b = fw / fh; d = a / b; exit !(d > 0.97 && d < 1.03) }' ||
  { echo "the picture is $w x $h, the form $form_w x $form_h: the aspect was not kept"; exit 1; }
mid=$(convert "$dir/page1.png" -crop "1x1+$((x + w / 2))+$((y + h / 2))" -format '%[fx:int(255*p{0,0})]' info:)
[ "$mid" -gt 128 ] || { echo "the middle of the picture is black: the form was not printed"; exit 1; }
echo "printed: $w x $h at $x,$y on a page $page_w wide, the form $form_w x $form_h"

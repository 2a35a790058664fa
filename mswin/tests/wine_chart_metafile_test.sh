#!/usr/bin/env bash
# A chart's metafile as the host reads it: the Wine test of the metafile op
# (MwChart) writes the bar chart's metafile to a file named here; wmf2svg
# converts it, and the SVG holds a white background rectangle and the three
# bars as rectangles of the chart's bright red (the driver's palette gives
# both; ImageMagick gives the value of the colour name wmf2svg writes),
# taller from left to right as the values 10, 20 and 30. Usage: wine_chart_metafile_test.sh WINE_RUN TEST_PROGRAM
set -u
run=$1 program=$2
for tool in wmf2svg convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed (scripts/install-deps.sh)"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out="$dir/chart.wmf"
FW_CHART_WMF="Z:$out" bash "$run" "$program" \
  --gtest_filter=MwChart.TheMetafileOpWritesAPlaceableMetafileOfTheChart || { echo "the metafile test failed"; exit 1; }
[ -s "$out" ] || { echo "no metafile was written to $out"; exit 1; }
wmf2svg -o "$dir/chart.svg" "$out" || { echo "wmf2svg could not convert the metafile"; exit 1; }
# One line per rectangle: x y width height fill.
tr -d '\n\t' <"$dir/chart.svg" | grep -o '<rect [^>]*>' |
  sed -E 's/.*x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)".*fill:([^;"]*).*/\1 \2 \3 \4 \5/' >"$dir/rects"
[ -s "$dir/rects" ] || { echo "the SVG holds no rectangles"; exit 1; }
hex() { convert "xc:$1" -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info: |
  { read -r r g b; printf '%02X%02X%02X' "$r" "$g" "$b"; }; }
near_red() {  # a bright red, as the driver's palette has it
  local h=$1
  [ $((16#${h:0:2} > 200 && 16#${h:2:2} < 100 && 16#${h:4:2} < 100)) = 1 ]
}
light() {
  local h=$1
  [ $((16#${h:0:2} >= 230 && 16#${h:2:2} >= 230 && 16#${h:4:2} >= 230)) = 1 ]
}
read -r _ _ bw bh bfill < <(head -1 "$dir/rects")
light "$(hex "$bfill")" && [ "${bw%.*}" -ge 240 ] && [ "${bh%.*}" -ge 240 ] &&
  echo "ok: the background is a white rectangle ($bfill) of ${bw%.*} by ${bh%.*}" ||
  { echo "FAILED: the first rectangle is $bfill, $bw by $bh"; exit 1; }
declare -A colour
bars=()
while read -r x y w h fill; do
  [ -n "${colour[$fill]:-}" ] || colour[$fill]=$(hex "$fill")
  near_red "${colour[$fill]}" && [ "${h%.*}" -gt 20 ] && bars+=("${x%.*} ${h%.*}")
done <"$dir/rects"
[ "${#bars[@]}" -eq 3 ] || { echo "FAILED: ${#bars[@]} bars of the chart's red, not 3"; cat "$dir/rects" | head -20; exit 1; }
sorted=$(printf '%s\n' "${bars[@]}" | sort -n)
heights=$(cut -d' ' -f2 <<<"$sorted" | tr '\n' ' ')
read -r h1 h2 h3 <<<"$heights"
[ "$h1" -lt "$h2" ] && [ "$h2" -lt "$h3" ] && echo "ok: three red bars, taller from left to right ($heights)" ||
  { echo "FAILED: the bars' heights from left to right are $heights"; exit 1; }

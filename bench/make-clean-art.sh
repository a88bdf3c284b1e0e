#!/usr/bin/env bash
# Clean generated art for judging how smooth the tracers are, as PBM pages in DIR: shapes
# drawn with anti-aliasing and cut at half grey, which samples them at the pixel centres as
# a good scan would, and one-pixel lines drawn without anti-aliasing.
#   disc-r1000     a disc of radius 1000 px
#   logo           a ring, a swoosh, a five-pointed star and bold type
#   line-art       strokes 3-6 px wide: arcs, waves, a rounded frame, a spiral
#   serif-48pt     48 pt serif text at 300 dpi
#   sans-24pt      24 pt sans text at 300 dpi
#   lines-1px      one-pixel lines at 36 angles, 5 degrees apart
#
# usage: bench/make-clean-art.sh DIR
set -euo pipefail
out=${1:?usage: make-clean-art.sh DIR}
mkdir -p "$out"
if ! command -v convert >/dev/null; then echo "make-clean-art: convert is not installed" >&2; exit 1; fi

# cut FILE: anti-aliased grey to one bit at half grey.
cut() { convert "$1" -colorspace Gray -threshold 50% "$2"; }

convert -size 2100x2100 xc:white -fill black -draw "circle 1050,1050 2050,1050" "$out/disc.png"
cut "$out/disc.png" "$out/disc-r1000.pbm"

convert -size 1400x900 xc:white \
  -fill none -stroke black -strokewidth 36 -draw "circle 300,300 300,90" \
  -strokewidth 28 -draw "path 'M 80,760 C 380,560 820,880 1320,560'" \
  -stroke none -fill black \
  -draw "polygon 1000,80 1047,225 1200,225 1076,315 1124,460 1000,370 876,460 924,315 800,225 953,225" \
  -font DejaVu-Sans-Bold -pointsize 150 -draw "text 560,640 'VORLA'" "$out/logo.png"
cut "$out/logo.png" "$out/logo.pbm"

spiral=$(awk 'BEGIN { for (a = 0; a <= 6 * 3.14159; a += 0.05) printf "%s%.2f,%.2f ", (a ? "L " : "M "), 1150 + 12 * a * cos(a), 350 + 12 * a * sin(a) }')
convert -size 1500x1000 xc:white -fill none -stroke black \
  -strokewidth 4 -draw "roundrectangle 40,40 1460,960 80,80" \
  -strokewidth 6 -draw "arc 120,120 720,720 200,340" \
  -strokewidth 3 -draw "path 'M 100,850 C 300,650 500,1050 700,850 S 1100,650 1300,850'" \
  -strokewidth 5 -draw "ellipse 450,450 180,90 0,360" \
  -strokewidth 3 -draw "path '$spiral'" "$out/line-art.png"
cut "$out/line-art.png" "$out/line-art.pbm"

convert -density 300 -font DejaVu-Serif -pointsize 48 -background white -fill black \
  label:"Quick brown fox\njumps over lazy dogs\nRound bowls: obeg 0869" "$out/serif.png"
cut "$out/serif.png" "$out/serif-48pt.pbm"

convert -density 300 -font DejaVu-Sans -pointsize 24 -background white -fill black \
  label:"The quick brown fox jumps over the lazy dog.\nPack my box with five dozen liquor jugs!\nSphinx of black quartz, judge my vow: 1234567890\nWaltz, bad nymph, for quick jigs vex. (a&b) @ 50%" \
  "$out/sans.png"
cut "$out/sans.png" "$out/sans-24pt.pbm"

lines=$(awk 'BEGIN {
  for (k = 0; k < 36; k++) {
    a = k * 5 * 3.14159265358979 / 180
    cx = 110 + 220 * (k % 6); cy = 110 + 220 * int(k / 6)
    printf "line %.0f,%.0f %.0f,%.0f ", cx - 95 * cos(a), cy - 95 * sin(a), cx + 95 * cos(a), cy + 95 * sin(a)
  } }')
convert -size 1320x1320 xc:white +antialias -fill none -stroke black -strokewidth 1 -draw "$lines" \
  -colorspace Gray -threshold 50% "$out/lines-1px.pbm"

rm -f "$out"/*.png
ls "$out"/*.pbm

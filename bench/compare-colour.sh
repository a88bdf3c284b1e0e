#!/usr/bin/env bash
# Colour A4 pages at 400 dpi, end to end: vorlatrace against the decoding floor (djpeg on the
# same file), and straightening (--deskew) against the same run without, wall time and peak
# memory as medians of alternating runs. The pages are made here from a corpus page
# (an upright one and one tilted by 2 degrees), never kept in the repository.
# With OTHER=path/to/vorlatrace the same runs are made with that build too, side by side, and
# every output (.vsym, .bmp, .txt, .svg) of the two is compared byte for byte.
# usage: bench/compare-colour.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-7}
trace="$build/bin/vorlatrace"
other=${OTHER:-}
shared=${VORLA_SHARED_DIR:-../shared}
photo="$shared/corpus/ocrmypdf_c02-22.jpg"

if [ ! -x "$trace" ]; then echo "compare-colour: build $trace first" >&2; exit 1; fi
for tool in convert djpeg /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then echo "compare-colour: $tool is not installed; skipped"; exit 0; fi
done
if [ ! -f "$photo" ]; then echo "compare-colour: $photo is missing; skipped"; exit 0; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 3307 x 4677 is 210 x 297 mm at 400 dpi.
convert "$photo" -auto-orient -resize '3307x4677!' -density 400 -units PixelsPerInch \
  -quality 90 "$tmp/a4.jpg"
convert "$tmp/a4.jpg" -background white -rotate 2 -gravity center -extent 3307x4677 \
  -density 400 -units PixelsPerInch -quality 90 "$tmp/a4-tilted.jpg"

# Runs a command once; prints "seconds peak-MB" (wall clock, peak resident set).
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$tmp/rss" "$@" >/dev/null 2>"$tmp/err" || {
    echo "failed: $* ($(tail -1 "$tmp/err"))" >&2
    return 1
  }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v kb="$(tail -1 "$tmp/rss")" \
    'BEGIN { printf "%.4f %.1f\n", ns / 1e9, kb / 1024 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The cases, each a label and a command line; every round runs all of them once, in turn.
# --rotate is what the tilt line does, with the angle known; --deskew estimates it first.
labels=(djpeg plain tilted rotate deskew)
commands=(
  "djpeg -outfile /dev/null $tmp/a4.jpg"
  "TRACE -o $tmp/out.vsym $tmp/a4.jpg"
  "TRACE -o $tmp/out.vsym $tmp/a4-tilted.jpg"
  "TRACE --rotate 200 -o $tmp/out.vsym $tmp/a4-tilted.jpg"
  "TRACE --deskew -o $tmp/out.vsym $tmp/a4-tilted.jpg"
)
builds=("$trace")
[ -n "$other" ] && builds+=("$other")

for ((round = 0; round < runs; ++round)); do
  for b in "${!builds[@]}"; do
    for i in "${!labels[@]}"; do
      # The floor is measured once per round.
      [ "$b" -gt 0 ] && [ "$i" -eq 0 ] && continue
      cmd=${commands[$i]//TRACE/${builds[$b]}}
      # shellcheck disable=SC2086
      measure $cmd >>"$tmp/$b-${labels[$i]}"
    done
  done
done

stat() { awk '{ print $'"$2"' }' "$tmp/$1" | median; }
floor_s=$(stat 0-djpeg 1)
printf 'A4 colour page, 400 dpi, %d runs, medians\n' "$runs"
printf '%-10s %-28s %9s %8s %16s\n' build case seconds MB ratio
printf '%-10s %-28s %9.3f %8.1f\n' - "djpeg (the decoding floor)" "$floor_s" "$(stat 0-djpeg 2)"
for b in "${!builds[@]}"; do
  name=$([ "$b" -eq 0 ] && echo "$build" || echo other)
  p_s=$(stat "$b-plain" 1)
  t_s=$(stat "$b-tilted" 1)
  t_m=$(stat "$b-tilted" 2)
  r_s=$(stat "$b-rotate" 1)
  r_m=$(stat "$b-rotate" 2)
  d_s=$(stat "$b-deskew" 1)
  d_m=$(stat "$b-deskew" 2)
  printf '%-10s %-28s %9.3f %8.1f %9.2fx floor\n' "$name" "traced" "$p_s" "$(stat "$b-plain" 2)" \
    "$(awk -v a="$p_s" -v b="$floor_s" 'BEGIN { print a / b }')"
  printf '%-10s %-28s %9.3f %8.1f\n' "$name" "tilted, traced" "$t_s" "$t_m"
  printf '%-10s %-28s %9.3f %8.1f %6.2fx %4.2fx mem\n' "$name" "tilted, --rotate 200" "$r_s" \
    "$r_m" "$(awk -v a="$r_s" -v b="$t_s" 'BEGIN { print a / b }')" \
    "$(awk -v a="$r_m" -v b="$t_m" 'BEGIN { print a / b }')"
  printf '%-10s %-28s %9.3f %8.1f %6.2fx %4.2fx mem\n' "$name" "tilted, --deskew" "$d_s" "$d_m" \
    "$(awk -v a="$d_s" -v b="$t_s" 'BEGIN { print a / b }')" \
    "$(awk -v a="$d_m" -v b="$t_m" 'BEGIN { print a / b }')"
done

if [ -n "$other" ]; then
  same=0
  differ=0
  for page in a4 a4-tilted; do
    for flags in "" "--deskew" "--rotate 200" "--rotate -3100" "-t 90" "-t auto"; do
      for b in 0 1; do
        # shellcheck disable=SC2086
        "${builds[$b]}" $flags -o "$tmp/r$b.vsym" -o "$tmp/r$b.bmp" -o "$tmp/r$b.txt" \
          -o "$tmp/r$b.svg" "$tmp/$page.jpg" 2>/dev/null
      done
      for ext in vsym bmp txt svg; do
        if cmp -s "$tmp/r0.$ext" "$tmp/r1.$ext"; then
          same=$((same + 1))
        else
          differ=$((differ + 1))
          echo "differs: $page $flags .$ext"
        fi
      done
    done
  done
  echo "outputs compared byte for byte: $same identical, $differ different"
fi

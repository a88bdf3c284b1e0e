#!/usr/bin/env bash
# How close each tracer's outlines are to the picture, side by side: our outline extraction
# (standard), our faithful tracer and `potrace -b svg` (defaults), each on the same binarized
# PBM page. Every result is rendered back at the page's own size with rsvg-convert, once with
# points on pixel corners and once half a pixel over (pixel centres); the better of the two
# counts for each tracer. Ours are judged on the fine grid (--resolution 2: 127 units to the
# pixel); the last column says what rounding to 0.1 mm costs the faithful tracer at the
# page's real resolution (vorlatrace --report on the corpus file).
#
# Per page and as medians: differing pixels (share of the ink), segments, SVG bytes, best
# wall time and peak memory of several runs. Targets for the faithful tracer against
# potrace: median differing pixels at most potrace's and on no page over 1.5 times; no mark
# or hole above the despeckle area lost; median segments at most 0.7 times; on pages whose
# shorter side is at least 2000 pixels, 3 times faster with no more peak memory. A second
# table gives, for all three, the smoothness measures of bench/outline-shape: turning sign
# changes, joins bent by 3-30 degrees and crossings after flattening at 0.01 px.
#
# usage: bench/compare-fidelity.sh [BUILD_DIR] [FILE.pbm ...]
# Without files: every corpus page binarized by BUILD_DIR/bench/bench_outlines --export-pbm.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
runs=${RUNS:-3}
outlines="$build/bin/vorla-outlines"
trace="$build/bin/vorlatrace"
diff="$build/bench/pixel-diff"
shape="$build/bench/outline-shape"
shared=${VORLA_SHARED_DIR:-../shared}

for tool in "$outlines" "$trace" "$diff" "$shape"; do
  if [ ! -x "$tool" ]; then echo "compare-fidelity: build $tool first" >&2; exit 1; fi
done
for tool in potrace rsvg-convert convert; do
  if ! command -v "$tool" >/dev/null; then echo "compare-fidelity: $tool is not installed; skipped"; exit 0; fi
done
if [ ! -x /usr/bin/time ]; then echo "compare-fidelity: /usr/bin/time is not installed; skipped"; exit 0; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

pages=("$@")
if [ ${#pages[@]} -eq 0 ]; then
  shopt -s nullglob
  if [ -x "$build/bench/bench_outlines" ] &&
     "$build/bench/bench_outlines" --export-pbm "$tmp/corpus" 2>"$tmp/export.err"; then
    pages=("$tmp"/corpus/*.pbm)
  fi
fi
if [ ${#pages[@]} -eq 0 ]; then echo "compare-fidelity: no PBM pages; skipped"; exit 0; fi

# best_of CMD...: "<best wall ms> <peak RSS KiB>" over the runs; the command's output is kept
# in $tmp/out.
best_of() {
  local best_us="" best_kb="" start end us kb
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$tmp/rss" "$@" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err" >&2; return 1; }
    end=$(date +%s%N)
    us=$(( (end - start) / 1000 ))
    kb=$(tail -n 1 "$tmp/rss")
    if [ -z "$best_us" ] || [ "$us" -lt "$best_us" ]; then best_us=$us; fi
    if [ -z "$best_kb" ] || [ "$kb" -gt "$best_kb" ]; then best_kb=$kb; fi
  done
  awk -v u="$best_us" -v k="$best_kb" 'BEGIN { printf "%.1f %d\n", u / 1000, k }'
}

# The listing-to-SVG, segment and pixel counters shared with compare-smoothness.sh.
. bench/outline-helpers.sh

printf '%-30s %9s | %-29s | %-29s | %-29s | %-6s %-6s %-6s %-6s %-6s | %s\n' page size \
  "standard: diff% segs ms MiB" "faithful: diff% segs ms MiB" "potrace: diff% segs ms MiB" \
  diff× segs× speed mem lost "0.1mm: diff% dpi"
rows="$tmp/rows"
: >"$rows"
shapes="$tmp/shapes"
: >"$shapes"
for page in "${pages[@]}"; do
  name=$(basename "$page" .pbm)
  read -r w h < <(head -c 64 "$page" | tr -s ' \n\t\r' '\n\n\n\n' | sed -n '2p;3p' | paste -sd' ')

  read -r s_ms s_kb < <(best_of "$outlines" --resolution 2 "$page")
  cp "$tmp/out" "$tmp/standard.txt"
  read -r f_ms f_kb < <(best_of "$outlines" --trace faithful --resolution 2 "$page")
  cp "$tmp/out" "$tmp/faithful.txt"
  read -r p_ms p_kb < <(best_of potrace -b svg -o "$tmp/potrace.svg" "$page")

  to_svg "$tmp/standard.txt" "$w" "$h" 127 0 >"$tmp/standard.svg"
  to_svg "$tmp/faithful.txt" "$w" "$h" 127 0 >"$tmp/faithful.svg"
  read -r s_d ink < <(differing "$tmp/standard.svg" "$page" "$w" "$h")
  read -r f_d _ < <(differing "$tmp/faithful.svg" "$page" "$w" "$h")
  read -r p_d _ < <(differing "$tmp/potrace.svg" "$page" "$w" "$h")
  s_n=$(listing_segments "$tmp/standard.txt")
  f_n=$(listing_segments "$tmp/faithful.txt")
  p_n=$(svg_segments "$tmp/potrace.svg")
  lost=$("$outlines" --trace faithful --resolution 2 --report "$page" 2>&1 >/dev/null |
    sed -n 's/.* \([0-9]*\) of [0-9]* marks lost, \([0-9]*\) of [0-9]* holes filled.*/\1+\2/p')

  # What the product writes: the faithful SVG and the potrace SVG, in bytes.
  "$trace" --trace faithful -o "$tmp/product.svg" "$page" 2>/dev/null
  f_bytes=$(wc -c <"$tmp/product.svg")
  p_bytes=$(wc -c <"$tmp/potrace.svg")

  # The rounding to 0.1 mm at the page's real resolution, from the corpus file itself.
  real="-"
  source=$(ls "$shared"/corpus/"$name".* 2>/dev/null | head -n 1 || true)
  if [ -n "$source" ]; then
    real=$("$trace" --trace faithful --report=json "$source" 2>"$tmp/status" |
      sed -n 's/.*"differing_share":\([0-9.]*\).*/\1/p' | awk '{ printf "%.2f", 100 * $1 }')
    dpi=$(sed -n 's/.* pixels, \([0-9]*\) dpi,.*/\1/p' "$tmp/status")
    real="$real $dpi"
  fi

  # Smoothness: turning sign changes, joins bent 3-30 degrees, crossings after flattening.
  read -r _ _ _ s_j _ s_sl _ s_sg _ s_x < <("$shape" --listing "$tmp/standard.txt" 127)
  read -r _ _ _ f_j _ f_sl _ f_sg _ f_x < <("$shape" --listing "$tmp/faithful.txt" 127)
  read -r _ _ _ p_j _ p_sl _ p_sg _ p_x < <("$shape" --svg "$tmp/potrace.svg")
  echo "$name $s_sg $s_sl $s_j $s_x $f_sg $f_sl $f_j $f_x $p_sg $p_sl $p_j $p_x" >>"$shapes"

  short=$(( w < h ? w : h ))
  echo "$name $w $h $ink $s_d $s_n $s_ms $s_kb $f_d $f_n $f_ms $f_kb $f_bytes $p_d $p_n $p_ms $p_kb $p_bytes $short ${lost:-?} $real" >>"$rows"
  awk -v r="$(tail -n 1 "$rows")" 'BEGIN {
    split(r, a, " ")
    ink = a[4] > 0 ? a[4] : 1
    printf "%-30s %9s | %6.2f %7d %7.1f %6.1f | %6.2f %7d %7.1f %6.1f | %6.2f %7d %7.1f %6.1f | %6.2f %6.2f %6.2f %6.2f %-6s | %s %s\n",
      a[1], a[2] "x" a[3],
      100 * a[5] / ink, a[6], a[7], a[8] / 1024,
      100 * a[9] / ink, a[10], a[11], a[12] / 1024,
      100 * a[14] / ink, a[15], a[16], a[17] / 1024,
      (a[14] > 0 ? a[9] / a[14] : 0), (a[15] > 0 ? a[10] / a[15] : 0),
      (a[11] > 0 ? a[16] / a[11] : 0), (a[17] > 0 ? a[12] / a[17] : 0), a[20], a[21], a[22]
  }'
done

# Medians over the pages, and the verdicts.
awk '
  function median(v, n,    i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  {
    n++
    ink = $4 > 0 ? $4 : 1
    sd[n] = 100 * $5 / ink; fd[n] = 100 * $9 / ink; pd[n] = 100 * $14 / ink
    sn[n] = $6; fn[n] = $10; pn[n] = $15; fb[n] = $13; pb[n] = $18
    sm[n] = $7; fm[n] = $11; pm[n] = $16
    if ($14 > 0) { r = $9 / $14; if (r > 1.5) { worse++; worst = worst " " $1 } }
    if ($20 != "0+0") { lostpages++; lostlist = lostlist " " $1 }
    if ($19 >= 2000) {
      a4++
      if (!($16 >= 3 * $11 && $12 <= $17)) { slow++; slowlist = slowlist " " $1 }
    }
  }
  END {
    if (!n) exit
    printf "\nmedians over %d pages:\n", n
    printf "  differing pixels, %% of ink: standard %.2f, faithful %.2f, potrace %.2f\n", median(sd, n), median(fd, n), median(pd, n)
    ratio = median(pn, n) > 0 ? median(fn, n) / median(pn, n) : 0
    printf "  segments: standard %d, faithful %d, potrace %d (faithful/potrace %.2f)\n", median(sn, n), median(fn, n), median(pn, n), ratio
    printf "  SVG bytes: faithful %d, potrace %d\n", median(fb, n), median(pb, n)
    printf "  wall ms: standard %.1f, faithful %.1f, potrace %.1f\n", median(sm, n), median(fm, n), median(pm, n)
    printf "pages where the faithful tracer differs more than 1.5 times potrace: %d%s\n", worse, worst
    printf "pages where a mark or hole above the despeckle area was lost: %d%s\n", lostpages, lostlist
    printf "full pages (shorter side >= 2000) short of 3 times faster with no more memory: %d of %d%s\n", slow, a4, slowlist
  }' "$rows"

# Smoothness per page and in total: sign changes of the turning direction, joins bent by
# 3-30 degrees (share of all joins) and crossings once the curves are flattened at 0.01 px.
printf '\n%-30s | %-30s | %-30s | %-30s\n' page "standard: signs slight% cross" \
  "faithful: signs slight% cross" "potrace: signs slight% cross"
awk '
  function pct(a, b) { return b > 0 ? 100 * a / b : 0 }
  {
    printf "%-30s | %8d %8.2f %10d | %8d %8.2f %10d | %8d %8.2f %10d\n", $1,
      $2, pct($3, $4), $5, $6, pct($7, $8), $9, $10, pct($11, $12), $13
    for (i = 2; i <= 13; i++) t[i] += $i
  }
  END {
    if (!NR) exit
    printf "%-30s | %8d %8.2f %10d | %8d %8.2f %10d | %8d %8.2f %10d\n", "all pages",
      t[2], pct(t[3], t[4]), t[5], t[6], pct(t[7], t[8]), t[9], t[10], pct(t[11], t[12]), t[13]
  }' "$shapes"

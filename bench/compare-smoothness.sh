#!/usr/bin/env bash
# How smooth each tracer's outlines are on clean generated art (bench/make-clean-art.sh: a
# radius-1000 disc, a logo, line art, 48 and 24 pt type at 300 dpi, one-pixel lines at 36
# angles), side by side: our outline extraction (standard), our faithful tracer and
# `potrace -b svg` (defaults). Per canvas: differing pixels (as compare-fidelity.sh counts
# them, the better of corner and centre registration), pieces, turning sign changes of the
# flattened outline, joins bent by 3-30 degrees (of all joins) and crossings after
# flattening at 0.01 px; for the disc also its rms radial error in pixels.
#
# Targets for the faithful tracer: differing pixels at most potrace's on every canvas and at
# most 1.1 times on the one-pixel lines; sign changes at most potrace's; at most 1 % of
# joins bent 3-30 degrees; the disc in at most 13 pieces with an rms error at most potrace's.
#
# usage: bench/compare-smoothness.sh [BUILD_DIR] [FILE.pbm ...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
outlines="$build/bin/vorla-outlines"
diff="$build/bench/pixel-diff"
shape="$build/bench/outline-shape"
for tool in "$outlines" "$diff" "$shape"; do
  if [ ! -x "$tool" ]; then echo "compare-smoothness: build $tool first" >&2; exit 1; fi
done
for tool in potrace rsvg-convert convert; do
  if ! command -v "$tool" >/dev/null; then echo "compare-smoothness: $tool is not installed; skipped"; exit 0; fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. bench/outline-helpers.sh

pages=("$@")
if [ ${#pages[@]} -eq 0 ]; then
  bench/make-clean-art.sh "$tmp/art" >/dev/null
  pages=("$tmp"/art/*.pbm)
fi

printf '%-14s | %-44s | %-44s | %-44s\n' canvas "standard: diff pieces signs slight% cross" \
  "faithful: diff pieces signs slight% cross" "potrace: diff pieces signs slight% cross"
for page in "${pages[@]}"; do
  name=$(basename "$page" .pbm)
  read -r w h < <(head -c 64 "$page" | tr -s ' \n\t\r' '\n\n\n\n' | sed -n '2p;3p' | paste -sd' ')
  # The disc of make-clean-art.sh: centre and radius in pixels, its pixel corners at 0.
  disc=()
  case "$name" in disc-r1000) disc=(--disc 1050.5 1050.5 1000) ;; esac
  "$outlines" --resolution 2 "$page" >"$tmp/standard.txt"
  "$outlines" --trace faithful --resolution 2 "$page" >"$tmp/faithful.txt"
  potrace -b svg -o "$tmp/potrace.svg" "$page"
  to_svg "$tmp/standard.txt" "$w" "$h" 127 0 >"$tmp/standard.svg"
  to_svg "$tmp/faithful.txt" "$w" "$h" 127 0 >"$tmp/faithful.svg"
  line="$name"
  rms=""
  for t in standard faithful potrace; do
    read -r d _ < <(differing "$tmp/$t.svg" "$page" "$w" "$h")
    if [ "$t" = potrace ]; then
      m=$("$shape" "${disc[@]}" --svg "$tmp/potrace.svg")
    else
      m=$("$shape" "${disc[@]}" --listing "$tmp/$t.txt" 127)
    fi
    read -r _ pieces _ joins _ slight _ signs _ cross _ e <<<"$m"
    line="$line $d $pieces $signs $slight $joins $cross"
    [ -n "${e:-}" ] && rms="$rms $t ${e}"
  done
  awk -v r="$line" -v rms="$rms" 'BEGIN {
    split(r, a, " ")
    printf "%-14s", a[1]
    for (k = 0; k < 3; k++) {
      b = 2 + 6 * k
      printf " | %8d %7d %7d %7.2f %7d", a[b], a[b + 1], a[b + 2], (a[b + 4] > 0 ? 100 * a[b + 3] / a[b + 4] : 0), a[b + 5]
    }
    printf "\n"
    if (rms != "") printf "%-14s   rms radial error, px:%s\n", "", rms
  }'
done

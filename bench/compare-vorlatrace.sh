#!/usr/bin/env bash
# vorlatrace against potrace on every corpus page: wall time and peak memory, side by side.
# vorlatrace goes from the picture file to a symbol file, decoding included. potrace gets the
# same page binarized at the same threshold (written by vorlatrace as a bitmap beforehand,
# not timed), since it reads neither colour pictures nor TIFF or JPEG.
set -euo pipefail
build=${1:-build}
threshold=${THRESHOLD:-128}
corpus=${CORPUS:-$(cd "$(dirname "$0")/../.." && pwd)/shared/corpus}
trace="$build/bin/vorlatrace"
if [ ! -x "$trace" ]; then
  echo "compare-vorlatrace: build $trace first" >&2
  exit 1
fi
if ! command -v potrace >/dev/null; then
  echo "compare-vorlatrace: potrace is not installed; nothing to compare with" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command; prints "seconds peak-MB" (wall clock, peak resident set).
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>"$work/err" || return 1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v kb="$(tail -1 "$work/rss")" \
    'BEGIN { printf "%.3f %.1f", ns / 1e9, kb / 1024 }'
}

printf '%-44s %10s %8s %8s | %10s %8s %7s\n' page vorla_s MB loops potrace_s MB faster
total_v=0
total_p=0
shopt -s nullglob
for page in "$corpus"/*.{bmp,jpg,jpeg,png,tif,tiff,pnm,pbm,pgm,ppm}; do
  name=$(basename "$page")
  if ! v=$(measure "$trace" -t "$threshold" -o "$work/out.vsym" "$page"); then
    printf '%-44s %s\n' "$name" "vorlatrace failed: $(tail -1 "$work/err")"
    continue
  fi
  loops=$(sed -n 's/.* \([0-9]*\) loops.*/\1/p' "$work/err" | tail -1)
  "$trace" -t "$threshold" -o "$work/page.bmp" "$page" 2>/dev/null
  if ! p=$(measure potrace -s -o "$work/out.svg" "$work/page.bmp"); then
    printf '%-44s %10s %8s %8s | %s\n' "$name" ${v} "$loops" "potrace failed"
    continue
  fi
  read -r vs vm <<<"$v"
  read -r ps pm <<<"$p"
  faster=$(awk -v a="$vs" -v b="$ps" 'BEGIN { print (a < b) ? "yes" : "no" }')
  printf '%-44s %10s %8s %8s | %10s %8s %7s\n' "$name" "$vs" "$vm" "$loops" "$ps" "$pm" "$faster"
  total_v=$(awk -v a="$total_v" -v b="$vs" 'BEGIN { print a + b }')
  total_p=$(awk -v a="$total_p" -v b="$ps" 'BEGIN { print a + b }')
done
printf '%-44s %10.3f %8s %8s | %10.3f\n' total "$total_v" "" "" "$total_p"

#!/usr/bin/env bash
# Side by side: vorla-outlines and `potrace -b svg` on the same PBM pages, best wall time of
# several runs and peak resident memory of each, and their ratios. Pages whose shorter side
# is at least 2000 pixels (full pages at 300 dpi) are held to the target: at least 3 times
# faster than potrace with no more peak memory.
# usage: bench/compare-potrace.sh [BUILD_DIR] [FILE.pbm ...]   (default: the reference pages)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
runs=${RUNS:-5}
tool="$build/bin/vorla-outlines"
shared=${VORLA_SHARED_DIR:-../shared}

if [ ! -x "$tool" ]; then echo "compare-potrace: build $tool first" >&2; exit 1; fi
if ! command -v potrace >/dev/null; then echo "compare-potrace: potrace is not installed; skipped"; exit 0; fi
if [ ! -x /usr/bin/time ]; then echo "compare-potrace: /usr/bin/time is not installed; skipped"; exit 0; fi

pages=("$@")
if [ ${#pages[@]} -eq 0 ]; then
  shopt -s nullglob
  pages=("$shared"/golden/*.pbm)
fi
if [ ${#pages[@]} -eq 0 ]; then echo "compare-potrace: no PBM pages found under $shared/golden; skipped"; exit 0; fi

# best_of FILE CMD...: prints "<best wall ms> <peak RSS KiB of that run>"
best_of() {
  local best_ms="" best_kb="" start end ms kb
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$tmp/rss" "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; return 1; }
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000 ))
    kb=$(tail -n 1 "$tmp/rss")
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    if [ -z "$best_kb" ] || [ "$kb" -gt "$best_kb" ]; then best_kb=$kb; fi
  done
  echo "$best_ms $best_kb"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '%-22s %11s %8s %10s %8s %10s %8s %8s %s\n' page size vorla_ms vorla_MiB potrace_ms potrace_MiB speedup memory target
failed=0
for page in "${pages[@]}"; do
  read -r w h < <(head -c 64 "$page" | tr -s ' \n\t\r' '\n\n\n\n' | sed -n '2p;3p' | paste -sd' ')
  read -r v_us v_kb < <(best_of "$tool" "$page")
  read -r p_us p_kb < <(best_of potrace -b svg -o /dev/null "$page")
  speed=$(awk -v a="$p_us" -v b="$v_us" 'BEGIN { printf "%.2f", a / b }')
  mem=$(awk -v a="$v_kb" -v b="$p_kb" 'BEGIN { printf "%.2f", a / b }')
  verdict="-"
  short=$(( w < h ? w : h ))
  if [ "$short" -ge 2000 ]; then
    if awk -v s="$speed" -v m="$mem" 'BEGIN { exit !(s >= 3 && m <= 1) }'; then verdict=met; else verdict=MISSED; failed=1; fi
  fi
  printf '%-22s %11s %8.1f %10.1f %8.1f %10.1f %7sx %7sx %s\n' "$(basename "$page" .pbm)" "${w}x${h}" \
    "$(awk -v u="$v_us" 'BEGIN{print u/1000}')" "$(awk -v k="$v_kb" 'BEGIN{print k/1024}')" \
    "$(awk -v u="$p_us" 'BEGIN{print u/1000}')" "$(awk -v k="$p_kb" 'BEGIN{print k/1024}')" \
    "$speed" "$mem" "$verdict"
done
echo "speedup = potrace time / vorla time; memory = vorla peak / potrace peak (best of $runs runs)"
if [ "$failed" -ne 0 ]; then echo "compare-potrace: target missed on some full pages"; fi

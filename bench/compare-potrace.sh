#!/usr/bin/env bash
# Side by side: vorla-outlines and `potrace -b svg` on the same PBM pages, whole processes,
# run in turn (one of each, RUNS times) so that a busy machine slows both alike; the median
# wall time and the largest peak resident memory of each (measured in runs of their own),
# and their ratios. Pages whose
# shorter side is at least 2000 pixels (full pages at 300 dpi) are held to the target: at
# least 12 times faster than potrace with no more peak memory.
# usage: bench/compare-potrace.sh [BUILD_DIR] [FILE.pbm ...]
# Without files: the reference pages, then every other corpus page binarized by
# BUILD_DIR/bench/bench_outlines --export-pbm.
# RUNS (default 7) runs of each; CPUS=0,1 pins every run to those cores (taskset);
# BEFORE=PATH also times another vorla-outlines (an older build) in the same turns.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
runs=${RUNS:-7}
tool="$build/bin/vorla-outlines"
before=${BEFORE:-}
shared=${VORLA_SHARED_DIR:-../shared}

if [ ! -x "$tool" ]; then echo "compare-potrace: build $tool first" >&2; exit 1; fi
if ! command -v potrace >/dev/null; then echo "compare-potrace: potrace is not installed; skipped"; exit 0; fi
if [ ! -x /usr/bin/time ]; then echo "compare-potrace: /usr/bin/time is not installed; skipped"; exit 0; fi
pin=()
if [ -n "${CPUS:-}" ]; then
  if ! command -v taskset >/dev/null; then echo "compare-potrace: CPUS needs taskset" >&2; exit 1; fi
  pin=(taskset -c "$CPUS")
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

pages=("$@")
if [ ${#pages[@]} -eq 0 ]; then
  shopt -s nullglob
  pages=("$shared"/golden/*.pbm)
  if [ -x "$build/bench/bench_outlines" ] &&
     "$build/bench/bench_outlines" --export-pbm "$tmp/corpus" 2>"$tmp/export.err"; then
    for page in "$tmp"/corpus/*.pbm; do
      [ -e "$shared/golden/$(basename "$page")" ] || pages+=("$page")
    done
  fi
fi
if [ ${#pages[@]} -eq 0 ]; then echo "compare-potrace: no PBM pages found under $shared; skipped"; exit 0; fi

# one NAME CMD...: runs CMD once, appending its wall microseconds to $tmp/NAME.us; timed by
# the shell's own clock, so that no helper process is counted.
one() {
  local name=$1 start end
  shift
  start=${EPOCHREALTIME/./}
  "${pin[@]}" "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; return 1; }
  end=${EPOCHREALTIME/./}
  echo $(( end - start )) >>"$tmp/$name.us"
}
# peak NAME CMD...: runs CMD once under /usr/bin/time, appending its peak resident KiB to
# $tmp/NAME.kb (a run of its own: the wrapper's start would blur the times).
peak() {
  local name=$1
  shift
  "${pin[@]}" /usr/bin/time -f '%M' -o "$tmp/rss" "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; return 1; }
  tail -n 1 "$tmp/rss" >>"$tmp/$name.kb"
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
largest() { sort -n "$1" | tail -n 1; }
ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

header=(page size vorla_ms vorla_MiB potrace_ms potrace_MiB speedup memory)
[ -n "$before" ] && header+=(before_ms before_MiB)
printf '%-34s %11s %8s %9s %10s %11s %8s %7s' "${header[@]:0:8}"
[ -n "$before" ] && printf ' %9s %10s' before_ms before_MiB
printf ' %s\n' target
failed=0
for page in "${pages[@]}"; do
  read -r w h < <(head -c 64 "$page" | tr -s ' \n\t\r' '\n\n\n\n' | sed -n '2p;3p' | paste -sd' ')
  rm -f "$tmp"/*.us "$tmp"/*.kb
  for _ in $(seq "$runs"); do
    one vorla "$tool" "$page"
    one potrace potrace -b svg -o /dev/null "$page"
    if [ -n "$before" ]; then one before "$before" "$page"; fi
  done
  for _ in 1 2 3; do
    peak vorla "$tool" "$page"
    peak potrace potrace -b svg -o /dev/null "$page"
    if [ -n "$before" ]; then peak before "$before" "$page"; fi
  done
  v_us=$(median "$tmp/vorla.us"); v_kb=$(largest "$tmp/vorla.kb")
  p_us=$(median "$tmp/potrace.us"); p_kb=$(largest "$tmp/potrace.kb")
  speed=$(awk -v a="$p_us" -v b="$v_us" 'BEGIN { printf "%.2f", a / b }')
  mem=$(awk -v a="$v_kb" -v b="$p_kb" 'BEGIN { printf "%.2f", a / b }')
  verdict="-"
  short=$(( w < h ? w : h ))
  if [ "$short" -ge 2000 ]; then
    if awk -v s="$speed" -v m="$mem" 'BEGIN { exit !(s >= 12 && m <= 1) }'; then verdict=met; else verdict=MISSED; failed=1; fi
  fi
  printf '%-34s %11s %8s %9s %10s %11s %7sx %6sx' "$(basename "$page" .pbm)" "${w}x${h}" \
    "$(ms "$v_us")" "$(mib "$v_kb")" "$(ms "$p_us")" "$(mib "$p_kb")" "$speed" "$mem"
  [ -n "$before" ] && printf ' %9s %10s' "$(ms "$(median "$tmp/before.us")")" "$(mib "$(largest "$tmp/before.kb")")"
  printf ' %s\n' "$verdict"
done
echo "speedup = potrace time / vorla time; memory = vorla peak / potrace peak (median wall time of $runs runs in turn, largest peak of 3 more${CPUS:+, on cores $CPUS})"
if [ "$failed" -ne 0 ]; then echo "compare-potrace: target missed on some full pages"; fi

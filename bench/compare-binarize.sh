#!/usr/bin/env bash
# The adaptive binarization against -t auto on the pages with ground truth: F-measure,
# pseudo-F-measure, PSNR and DRD per page and on average, and vorlatrace's time per page.
# PAGES (default ../shared/binarize/dev beside the checkout) holds orig/ and gt/; EVAL is the
# contests' measures (default eval.py beside PAGES). A4=1 also times an A4 colour page.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
pages=${PAGES:-$(cd "$here/../.." && pwd)/shared/binarize/dev}
eval=${EVAL:-$(dirname "$pages")/eval.py}
trace="$build/bin/vorlatrace"
if [ ! -x "$trace" ]; then
  echo "compare-binarize: build $trace first" >&2
  exit 1
fi
if [ ! -d "$pages/orig" ] || [ ! -f "$eval" ]; then
  echo "compare-binarize: no pages with ground truth in $pages; nothing to score" >&2
  exit 0
fi
# The measures need numpy, PIL, scipy and skimage: the system's python has them as Debian
# packages even where another python comes first on the path.
python=
for p in ${PYTHON:-} python3 /usr/bin/python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import numpy, PIL, scipy, skimage' 2>/dev/null; then
    python=$p
    break
  fi
done
if [ -z "$python" ]; then
  echo "compare-binarize: no python3 with numpy, PIL, scipy and skimage; nothing to score" >&2
  exit 0
fi
args=()
[ "${A4:-0}" = 1 ] && args+=(--a4)
exec "$python" "$here/binarize_score.py" "$build" "$pages" "$eval" --jobs "${JOBS:-4}" \
  --methods "${METHODS:-adaptive,auto}" "${args[@]}"

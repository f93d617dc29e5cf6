#!/usr/bin/env bash
# Start-up figures of the windowed game under Xvfb: the time from process
# start to the first frame shown, and the resident memory at the Welcome
# screen with what it is made of (largest mappings), once with the default
# renderer and once with --software. RUNS (default 5) starts of each.
#
#   scripts/startup.sh [path/to/tamzel]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/tamzel}"
runs="${RUNS:-5}"
[ -x "$bin" ] || { echo "no game binary at $bin (build first or pass its path)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for mode in default software; do
  flag=""; [ "$mode" = software ] && flag="--software"
  echo "== $mode renderer, $runs starts"
  for i in $(seq "$runs"); do
    rm -rf "$work/data"
    TAMZEL_STARTUP_REPORT=1 xvfb-run -a -s "-screen 0 1366x832x24" \
      "$bin" --data-dir "$work/data" --offline --frames 40 $flag 2>&1 >/dev/null |
      grep -E "first frame|welcome screen" | tr '\n' ' '
    echo
  done
done

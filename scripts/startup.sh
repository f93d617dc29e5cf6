#!/usr/bin/env bash
# Start-up figures of the windowed game under Xvfb: the time from process start (and from main)
# to the first frame shown, and the resident memory at the Welcome screen half a second after it
# shows, with what it is made of (largest mappings), once with the default renderer and once
# with --software. RUNS (default 5) starts of each. Then the same for a bare window
# (bench/startup_floor, built beside the game): SDL, a window, a renderer and nothing of the
# game's, the least any start can cost here.
#
#   scripts/startup.sh [path/to/tamzel]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/tamzel}"
runs="${RUNS:-5}"
[ -x "$bin" ] || { echo "no game binary at $bin (build first or pass its path)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

floor="$(dirname "$bin")/startup_floor"
for what in game floor; do
  [ "$what" = floor ] && { [ -x "$floor" ] || { echo "(no $floor: the bare window was not built)"; break; }; }
  for mode in default software; do
    flag=""; [ "$mode" = software ] && flag="--software"
    if [ "$what" = game ]; then
      echo "== $mode renderer, $runs starts"
      cmd=("$bin" --data-dir "$work/data" --offline --frames 60 $flag)
    else
      echo "== bare window, $mode renderer, $runs starts"
      cmd=("$floor" $flag)
    fi
    for i in $(seq "$runs"); do
      rm -rf "$work/data"
      # The shell notes the time and becomes the program, so the count starts at the process's start.
      TAMZEL_STARTUP_REPORT=1 xvfb-run -a -s "-screen 0 1366x832x24" \
        sh -c 'echo "exec at $(date +%s%6N) us" >&2; exec "$@"' sh "${cmd[@]}" 2>&1 >/dev/null |
        grep -E "exec at|first frame|welcome screen|bare window" >"$work/report"
      start="$(awk '/exec at/ {print $3}' "$work/report")"
      shown="$(awk '/first frame/ {print $(NF - 1)}' "$work/report")"
      echo "first frame $(( (shown - start) / 1000 )) ms after the process started;" \
        "$(grep -E "first frame|welcome screen|bare window" "$work/report" | sed 's/, at [0-9]* us//' | tr '\n' ' ')"
    done
  done
done

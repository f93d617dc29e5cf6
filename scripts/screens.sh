#!/usr/bin/env bash
# Pictures of every screen at 1366x832 and 1024x768 into DIR (default docs/screens/after), as
# JPEG to keep the repository small: bash scripts/screens.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screens/after}
cmake --build build -j4 --target tamzel-screens >/dev/null
for size in 1366x832 1024x768; do
  mkdir -p "$out/$size"
  tmp=$(mktemp -d)
  xvfb-run -a -s "-screen 0 2600x1600x24" ./build/tamzel-screens "$tmp" "${size%x*}" "${size#*x}" >/dev/null
  for f in "$tmp"/*.png; do
    convert "$f" -quality 80 "$out/$size/$(basename "${f%.png}").jpg"
  done
  rm -rf "$tmp"
done

#!/usr/bin/env bash
# No file in the tree keeps the markers of an unfinished merge.
set -uo pipefail
root=${1:?usage: no_conflict_markers.sh SOURCE_DIR}
cd "$root" || exit 2
found=$(git ls-files --cached --others --exclude-standard -z 2>/dev/null |
  xargs -0 grep -I -n -E '^(<{7} |>{7} |={7}$)' -- 2>/dev/null)
if [ -n "$found" ]; then
  echo "$found"
  exit 1
fi
echo "no merge markers"

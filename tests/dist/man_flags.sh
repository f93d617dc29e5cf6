#!/usr/bin/env bash
# Every flag a program's usage text offers must be described in its manual page.
set -uo pipefail
prog=${1:?usage: man_flags.sh PROGRAM MANPAGE}
page=${2:?usage: man_flags.sh PROGRAM MANPAGE}
flags=$("$prog" --help 2>&1 | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
[ -n "$flags" ] || { echo "no flags found in $prog --help"; exit 1; }
# The page writes a flag as \-\-data\-dir.
text=$(sed 's/\\-/-/g' "$page")
missing=0
for f in $flags; do
  if ! grep -q -- "$f\b" <<<"$text"; then
    echo "$page does not describe $f"
    missing=$((missing + 1))
  fi
done
echo "$(wc -w <<<"$flags") flags of $(basename "$prog"), $missing undescribed"
[ "$missing" -eq 0 ]

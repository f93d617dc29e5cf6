#!/usr/bin/env bash
# Every relative link in the project's Markdown files must point to a file in the tree.
set -uo pipefail
root=${1:?usage: links.sh SOURCE_DIR}
cd "$root" || exit 2
bad=0
checked=0
while IFS= read -r md; do
  dir=$(dirname "$md")
  # [text](target) and [text](target "title"); images too.
  while IFS= read -r target; do
    target=${target%% *}
    target=${target%%#*}
    case "$target" in
      ''|http://*|https://*|mailto:*|ftp://*) continue ;;
    esac
    checked=$((checked + 1))
    if [ "${target#/}" != "$target" ]; then
      path="$root$target"
    else
      path="$dir/$target"
    fi
    if [ ! -e "$path" ]; then
      echo "$md: broken link to $target"
      bad=$((bad + 1))
    fi
  done < <(grep -o '\]([^)]*)' "$md" | sed 's/^](//; s/)$//')
done < <(git -C "$root" ls-files --cached --others --exclude-standard '*.md' 2>/dev/null || find . -name '*.md' -not -path './build*')
echo "$checked relative links checked, $bad broken"
[ "$bad" -eq 0 ]

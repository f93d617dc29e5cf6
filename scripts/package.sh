#!/usr/bin/env bash
# Builds the Debian packages from debian/ with dpkg-buildpackage: tamzel (the game), tamzel-server
# (the score service) and their -dbgsym packages, into out/, and checks them with lintian.
#   scripts/package.sh [--no-lintian]
# lintian's errors and warnings fail the run; its pedantic and informational tags are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
need=()
for p in debhelper lintian; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
# dpkg-buildpackage writes beside the source folder: build in a copy so nothing lands outside.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tamzel"
tar --exclude='./build*' --exclude=./out --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$work/tamzel" -xf -
(cd "$work/tamzel" && DEB_BUILD_OPTIONS="parallel=$(nproc 2>/dev/null || echo 2)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
  { tail -40 "$work/build.log"; exit 1; }
mkdir -p out
rm -f out/*.deb out/*.changes out/*.buildinfo
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo out/
for deb in out/*.deb; do
  echo "== $deb"
  dpkg-deb -f "$deb" Package Version Depends Recommends
done
if [ "${1:-}" != "--no-lintian" ]; then
  echo "== lintian"
  lintian -I --pedantic out/*.changes | tee "$work/lintian.txt"
  if grep -q '^[EW]:' "$work/lintian.txt"; then
    echo "package: lintian found errors or warnings"
    exit 1
  fi
fi

#!/usr/bin/env bash
# Builds the two Debian packages, tamzel (the game) and tamzel-server (the score service), into
# out/. Their library dependencies are computed by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DTAMZEL_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-pkg -j"$JOBS" --target tamzel tamzel-server tamzel_icons
mkdir -p out
(cd build-pkg && cpack -G DEB -B "$PWD/../out" >/dev/null)
rm -rf out/_CPack_Packages
for deb in out/*.deb; do
  echo "== $deb"
  dpkg-deb -f "$deb" Package Version Depends
done

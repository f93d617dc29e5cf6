#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, only when something is missing.
set -euo pipefail
PKGS=(build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libcurl4-openssl-dev libssl-dev libsimpleini-dev libsqlite3-dev
  libpqxx-dev postgresql
  libboost-dev libboost-system-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-hack fonts-dejavu-core fonts-liberation2
  xvfb xauth imagemagick
  curl file dpkg-dev desktop-file-utils appstream
  nginx-light openssl
  clang-14 libclang-rt-14-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

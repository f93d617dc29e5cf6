#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, moves the build folder aside so nothing can be
# read from it, and checks that the installed game and service run from the prefix alone.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
WORK=$(mktemp -d)
PREFIX=$WORK/prefix
ASIDE="$BUILD.aside.$$"
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [ -d "$ASIDE" ] && mv "$ASIDE" "$BUILD"
  rm -rf "$WORK"
}
trap cleanup EXIT

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
mv "$BUILD" "$ASIDE"

APP=org.tamzel.Tamzel
for f in bin/tamzel bin/tamzel-server share/applications/$APP.desktop share/metainfo/$APP.metainfo.xml \
  share/man/man6/tamzel.6 share/man/man8/tamzel-server.8 lib/systemd/system/tamzel-server.service; do
  [ -e "$PREFIX/$f" ] || { echo "install: $f is missing"; exit 1; }
done
for s in 16 24 32 48 64 128 256 512; do
  icon=$PREFIX/share/icons/hicolor/${s}x${s}/apps/$APP.png
  [ "$(identify -format '%wx%h' "$icon")" = "${s}x${s}" ] || { echo "install: icon $s is wrong"; exit 1; }
done
desktop-file-validate "$PREFIX/share/applications/$APP.desktop"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$APP.metainfo.xml" >/dev/null

"$PREFIX/bin/tamzel" --headless --frames 120 --data-dir "$WORK/data" --offline
echo "install: the installed game ran 120 frames headless"

SALT=install-test-salt
# As the unit runs it where no systemd runs here: no capabilities, no new privileges, its umask and
# file limit, or the machine's hard limit when lower (the unit's system call filter and namespaces need systemd itself).
SANDBOX=(setpriv --no-new-privs)
[ "$(id -u)" -eq 0 ] && SANDBOX+=(--bounding-set=-all --inh-caps=-all)
NOFILE=$(ulimit -Hn)
[ "$NOFILE" = unlimited ] || [ "$NOFILE" -gt 65536 ] && NOFILE=65536
(umask 0077; exec prlimit --nofile="$NOFILE" "${SANDBOX[@]}" "$PREFIX/bin/tamzel-server" --port 0 \
  --db "$WORK/server.db" --salt "$SALT" 2>"$WORK/server.log") &
SERVER_PID=$!
PORT=""
for _ in $(seq 1 100); do
  PORT=$(sed -n 's/.*listening on [^ ]* port \([0-9]*\).*/\1/p' "$WORK/server.log")
  [ -n "$PORT" ] && break
  sleep 0.05
done
[ -n "$PORT" ] || { echo "install: the installed service did not start"; cat "$WORK/server.log"; exit 1; }
# The version check, with the digest the game would send (name, score, salt).
auth=$(printf '%s' "TAMZEL0$SALT" | md5sum | cut -d' ' -f1)
answer=$(curl -s -w ' %{http_code}' "http://127.0.0.1:$PORT/Tamzel/TamzelWorld_VersionCheck.php?score=0&name=TAMZEL&auth=$auth")
case "$answer" in
  *3051*" 200") ;;
  *) echo "install: the installed service answered: $answer"; exit 1 ;;
esac
echo "install: the installed service answered on port $PORT"
mode=$(stat -c %a "$WORK/server.db")
[ "$mode" = 600 ] || { echo "install: the database is mode $mode under the unit's umask"; exit 1; }
echo "install: the sandboxed service keeps its database to itself"

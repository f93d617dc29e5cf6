#!/usr/bin/env bash
# Installs what is missing, builds, starts the local score service and opens the game
# connected to it. The service stops when the game ends. Extra flags go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS" --target tamzel tamzel-server

PORT=${TAMZEL_PORT:-8088}
DATA=${XDG_DATA_HOME:-$HOME/.local/share}/tamzel
mkdir -p "$DATA"
SERVER_PID=""
if (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null; then
  echo "A score service already answers on port $PORT; using it."
else
  ./build/server/tamzel-server --port "$PORT" --db "$DATA/server.db" &
  SERVER_PID=$!
  trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; wait 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null && break
    sleep 0.1
  done
fi
./build/tamzel --service "http://127.0.0.1:$PORT/Tamzel/" "$@"

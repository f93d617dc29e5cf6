#!/usr/bin/env bash
# Load figures for tamzel-server on loopback: requests per second and latency
# percentiles for the world list (200 rows) and for score submissions, with
# many concurrent kept-alive clients. Installs wrk when it is missing.
#
#   scripts/bench_server.sh [path/to/tamzel-server]
# Environment: CONNS (default 256), THREADS (wrk threads, default 4), SECS (default 10),
# CLUSTER=0 to leave out scripts/bench_cluster.sh.
# Each figure follows a 2-second warm-up run on the same connections count,
# so the connection ramp of wrk's start is not counted in the percentiles.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-${TAMZEL_SERVER:-$here/build/server/tamzel-server}}"
conns="${CONNS:-256}"
threads="${THREADS:-4}"
secs="${SECS:-10}"
salt="k7q2m9x4tz1p"  # the game's default digest key, as the server defaults to

[ -x "$bin" ] || { echo "no server binary at $bin (build first or pass its path)" >&2; exit 1; }
if ! command -v wrk >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq wrk >/dev/null
fi

work="$(mktemp -d)"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

"$bin" --port 0 --db "$work/bench.db" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q " port " "$work/server.log" && break; sleep 0.05; done
port="$(grep -o ' port [0-9]*' "$work/server.log" | head -1 | awk '{print $2}')"
[ -n "$port" ] || { cat "$work/server.log" >&2; exit 1; }
base="http://127.0.0.1:$port"

# Submissions: 2,000 players, each target with its own total and digest.
: >"$work/submit.txt"
for i in $(seq 0 1999); do
  name="$(printf 'BENCH-----%08d' "$i")"
  score=$(( (i * 7919) % 100000 + 1 ))
  auth="$(printf '%s' "$name$score$salt" | md5sum | cut -c1-32)"
  echo "/Tamzel/Tamzel_Submit_World_200.php?score=$score&name=$name&photo=12.5&todayscore=$((i % 300))&yesterdayscore=0&version=3051a&auth=$auth" >>"$work/submit.txt"
done
# The list-only request the world screen sends (score 0, no name).
auth0="$(printf '%s' "0$salt" | md5sum | cut -c1-32)"
echo "/Tamzel/Tamzel_Submit_World_200.php?score=0&name=&photo=0&todayscore=0&yesterdayscore=0&version=3051a&auth=$auth0" >"$work/list.txt"

run() {
  wrk -t"$threads" -c"$conns" -d2s -s "$here/bench/server/paths.lua" "$base" -- "$2" >/dev/null
  echo "== $1: $conns connections, $threads wrk threads, ${secs}s"
  wrk -t"$threads" -c"$conns" -d"${secs}s" --latency -s "$here/bench/server/paths.lua" "$base" -- "$2" \
    | grep -E "Requests/sec|Latency|50%|90%|99%|Non-2xx|Socket errors"
}
run "submissions (each answered with the world list)" "$work/submit.txt"
rows="$(curl -s "$base$(cat "$work/list.txt")" | grep -o '<score[0-9]*>' | wc -l)"
echo "   world list now holds $rows rows"
run "world list reads ($rows rows)" "$work/list.txt"

# The same service scaled out: one front end on SQLite, one on PostgreSQL and
# four on PostgreSQL behind nginx (CLUSTER=0 leaves it out).
if [ "${CLUSTER:-1}" != 0 ]; then
  bash "$here/scripts/bench_cluster.sh" "$bin"
fi

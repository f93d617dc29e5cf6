#!/usr/bin/env bash
# Load figures for tamzel-server on loopback, in one run:
#  1. the world list (200 rows) from tamzel-server and the same body as a
#     static file from nginx, with the same wrk settings, and their ratio;
#  2. score submissions, each answered with the world list;
#  3. the scale benchmark: each list and a submission at 10^3, 10^5 and 10^6
#     stored players (build/server/bench_scale).
# Installs wrk and nginx (Debian packages) when they are missing; they are
# used for this benchmark only.
#
#   scripts/bench_server.sh [path/to/tamzel-server]
# Environment: CONNS (default 256), THREADS (wrk threads, default 4), SECS
# (default 10), WORKERS (nginx workers and server threads, default 8),
# SCALE=0 skips the scale benchmark, CLUSTER=0 leaves out scripts/bench_cluster.sh,
# SERVER_CPUS and CLIENT_CPUS (taskset lists, e.g. 8-11) pin nginx and the server,
# and wrk, to cores away from other work on a shared machine.
# Each figure follows a 2-second warm-up run on the same connections count,
# so the connection ramp of wrk's start is not counted in the percentiles.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-${TAMZEL_SERVER:-$here/build/server/tamzel-server}}"
scale_bin="$(dirname "$bin")/bench_scale"
conns="${CONNS:-256}"
threads="${THREADS:-4}"
secs="${SECS:-10}"
workers="${WORKERS:-8}"
salt="k7q2m9x4tz1p"  # the game's default digest key, as the server defaults to
server_pin=(); [ -n "${SERVER_CPUS:-}" ] && server_pin=(taskset -c "$SERVER_CPUS")
client_pin=(); [ -n "${CLIENT_CPUS:-}" ] && client_pin=(taskset -c "$CLIENT_CPUS")

[ -x "$bin" ] || { echo "no server binary at $bin (build first or pass its path)" >&2; exit 1; }
need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"
chmod 755 "$work"  # nginx workers may run as another user
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Load from one address resubmitting the same names: without this the rate limits and the
# growth bound would refuse or bound most of it.
no_limits=(--growth-rate 0 --name-per-minute 0 --address-per-minute 0 --new-names-per-minute 0)
echo "== rate limits and growth bound off for the benchmark (${no_limits[*]})"
"${server_pin[@]}" "$bin" --port 0 --db "$work/bench.db" --threads "$workers" "${no_limits[@]}" 2>"$work/server.log" &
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

# Prints the figures of one run and keeps them in $rps and $p99 (ms).
run() {
  local url="$2" paths="$3"
  "${client_pin[@]}" wrk -t"$threads" -c"$conns" -d2s -s "$here/bench/server/paths.lua" "$url" -- "$paths" >/dev/null
  echo "== $1: $conns connections, $threads wrk threads, ${secs}s"
  "${client_pin[@]}" wrk -t"$threads" -c"$conns" -d"${secs}s" --latency -s "$here/bench/server/paths.lua" "$url" -- "$paths" \
    >"$work/wrk.out"
  grep -E "Requests/sec|Latency|50%|90%|99%|Non-2xx|Socket errors" "$work/wrk.out"
  rps="$(awk '/Requests\/sec/ {print $2}' "$work/wrk.out")"
  p99="$(awk '$1 == "99%" {v = $2; if (v ~ /us$/) v = v / 1000; else if (v ~ /ms$/) v = v + 0; else if (v ~ /s$/) v = v * 1000; print v}' "$work/wrk.out")"
}

# Every player submits once, so the world list holds its 200 rows.
"${client_pin[@]}" wrk -t"$threads" -c"$conns" -d2s -s "$here/bench/server/paths.lua" "$base" -- "$work/submit.txt" >/dev/null
curl -s "$base$(cat "$work/list.txt")" -o "$work/body.html"
rows="$(grep -o '<score[0-9]*>' "$work/body.html" | wc -l)"
bytes="$(wc -c <"$work/body.html")"

# nginx serves the same body as a static file, with as many workers as the
# server has threads.
mkdir -p "$work/www" "$work/nginx-tmp"
cp "$work/body.html" "$work/www/world.html"
chmod -R a+rX "$work/www"
echo "/world.html" >"$work/static.txt"
nginx_port=""
for try in $(seq 20); do
  p=$(( 20000 + RANDOM % 20000 ))
  cat >"$work/nginx.conf" <<CONF
worker_processes $workers;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 8192; }
http {
  access_log off;
  keepalive_requests 100000000;
  keepalive_timeout 120s;
  client_body_temp_path $work/nginx-tmp;
  proxy_temp_path $work/nginx-tmp;
  fastcgi_temp_path $work/nginx-tmp;
  uwsgi_temp_path $work/nginx-tmp;
  scgi_temp_path $work/nginx-tmp;
  server {
    listen 127.0.0.1:$p;
    root $work/www;
    location / { default_type "text/html; charset=utf-8"; }
  }
}
CONF
  "${server_pin[@]}" "$nginx_bin" -c "$work/nginx.conf" -p "$work" 2>>"$work/nginx.err" &
  nginx_pid=$!
  for _ in $(seq 40); do curl -sf "http://127.0.0.1:$p/world.html" -o /dev/null && { nginx_port=$p; break; }; sleep 0.05; done
  [ -n "$nginx_port" ] && break
  kill "$nginx_pid" 2>/dev/null; wait "$nginx_pid" 2>/dev/null; nginx_pid=""
done
[ -n "$nginx_port" ] || { cat "$work/nginx.err" >&2; exit 1; }

echo "world list: $rows rows, $bytes bytes; nginx and tamzel-server with $workers workers each"
run "nginx, the same body as a static file" "http://127.0.0.1:$nginx_port" "$work/static.txt"
nginx_rps="$rps"; nginx_p99="$p99"
kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""
run "tamzel-server, world list reads" "$base" "$work/list.txt"
list_rps="$rps"; list_p99="$p99"
run "tamzel-server, submissions (each answered with the world list)" "$base" "$work/submit.txt"
submit_rps="$rps"; submit_p99="$p99"

echo
echo "== summary (load average:$(uptime | sed 's/.*load average://'))"
awk -v n="$nginx_rps" -v np="$nginx_p99" -v l="$list_rps" -v lp="$list_p99" -v s="$submit_rps" -v sp="$submit_p99" 'BEGIN {
  printf "nginx static         %10.0f req/s  p99 %7.2f ms\n", n, np
  printf "world list reads     %10.0f req/s  p99 %7.2f ms  ratio to nginx %.2f\n", l, lp, l / n
  printf "submissions          %10.0f req/s  p99 %7.2f ms\n", s, sp
}'

kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
if [ "${SCALE:-1}" != 0 ]; then
  if [ -x "$scale_bin" ]; then
    echo
    echo "== scale: each list and a submission by stored players (µs per request)"
    "${server_pin[@]}" "$scale_bin" --benchmark_counters_tabular=true 2>&1 | grep -E "^BM_|^Benchmark|^---"
  else
    echo "no scale benchmark at $scale_bin (built with TAMZEL_BENCH and Google Benchmark)" >&2
  fi
fi

# The same service scaled out: one front end on SQLite, one on PostgreSQL and
# four on PostgreSQL behind nginx (CLUSTER=0 leaves it out).
if [ "${CLUSTER:-1}" != 0 ]; then
  bash "$here/scripts/bench_cluster.sh" "$bin"
fi

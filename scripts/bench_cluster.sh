#!/usr/bin/env bash
# The score service scaled out, in one run with the same wrk settings:
# submissions and world-list reads at CONNS connections for
#   (a) one front end on SQLite,
#   (b) one front end on PostgreSQL,
#   (c) four front ends on one PostgreSQL behind nginx,
#   (d) the same front ends and database behind nginx over TLS (cluster.sh --tls).
# Installs wrk and nginx when missing (for this benchmark only).
#
#   scripts/bench_cluster.sh [path/to/tamzel-server]
# Environment: CONNS (default 256), THREADS (wrk threads, default 4), SECS (default 10),
# FRONTENDS (for c, default 4), TIMEOUT (wrk's wait for an answer, default 30s as the
# game's: at 10,000 connections the queue alone holds a request about a second), PORT (the
# first of the ports used: P to P+30 and P+500 to P+530; default 18181).
# wrk is one address: every server and the balancer let it hold that many connections, and
# the descriptor limit is raised for wrk's (a process each, the servers raise their own).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-${TAMZEL_SERVER:-$here/build/server/tamzel-server}}"
conns="${CONNS:-256}"
threads="${THREADS:-4}"
secs="${SECS:-10}"
frontends="${FRONTENDS:-4}"
port="${PORT:-18181}"
timeout="${TIMEOUT:-30s}"
# The warm-up's connections may still be held when the run's open.
per_peer=$((conns > 128 ? 2 * conns : 256))
salt="k7q2m9x4tz1p"  # the game's default digest key, as the server defaults to

[ -x "$bin" ] || { echo "no server binary at $bin (build first or pass its path)" >&2; exit 1; }
missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v nginx >/dev/null || missing+=(nginx-light)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

need=$((conns + 1024))
if [ "$(ulimit -n)" -lt "$need" ]; then
  ulimit -n "$need" 2>/dev/null || ulimit -n "$(ulimit -Hn)"
fi

work="$(mktemp -d)"
chmod 755 "$work"
sqlite_pid=""
cleanup() {
  [ -n "$sqlite_pid" ] && kill "$sqlite_pid" 2>/dev/null
  bash "$here/scripts/cluster.sh" stop "$work/one" --wipe >/dev/null 2>&1 || true
  bash "$here/scripts/cluster.sh" stop "$work/many" --wipe >/dev/null 2>&1 || true
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Submissions: 2,000 players, each target with its own total and digest,
# and the list-only request the world screen sends (score 0, no name).
: >"$work/submit.txt"
for i in $(seq 0 1999); do
  name="$(printf 'BENCH-----%08d' "$i")"
  score=$(( (i * 7919) % 100000 + 1 ))
  auth="$(printf '%s' "$name$score$salt" | md5sum | cut -c1-32)"
  echo "/Tamzel/Tamzel_Submit_World_200.php?score=$score&name=$name&photo=12.5&todayscore=$((i % 300))&yesterdayscore=0&version=3051a&auth=$auth" >>"$work/submit.txt"
done
auth0="$(printf '%s' "0$salt" | md5sum | cut -c1-32)"
echo "/Tamzel/Tamzel_Submit_World_200.php?score=0&name=&photo=0&todayscore=0&yesterdayscore=0&version=3051a&auth=$auth0" >"$work/list.txt"

wait_port() {
  for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done
  echo "nothing answers on port $1" >&2
  exit 1
}

# One figure: a 2-second warm-up on the same connections, then the run.
# Prints "requests/s p99".
measure() {
  wrk -t"$threads" -c"$conns" -d2s -s "$here/bench/server/paths.lua" "$1" -- "$2" >/dev/null
  wrk -t"$threads" -c"$conns" -d"${secs}s" --timeout "$timeout" --latency -s "$here/bench/server/paths.lua" "$1" -- "$2" >"$work/wrk.txt"
  local rps p99 errors
  rps="$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")"
  p99="$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")"
  errors="$(grep -E "Non-2xx|Socket errors" "$work/wrk.txt" | tr -s ' ' | paste -sd';' || true)"
  echo "$rps $p99${errors:+ ($errors)}"
}

declare -A result
bench() {  # name base-url
  result["$1 submit"]="$(measure "$2" "$work/submit.txt")"
  result["$1 list"]="$(measure "$2" "$work/list.txt")"
}

port_a=$port
# One address resubmitting the same names: the rate limits and the growth bound are off.
echo "== rate limits and growth bound off for the benchmark (--no-limits)"
"$bin" --port "$port_a" --db "$work/bench.db" --growth-rate 0 --name-per-minute 0 --address-per-minute 0 --new-names-per-minute 0 \
  --max-per-peer "$per_peer" --admin-port $((port + 500)) 2>"$work/sqlite.log" &
sqlite_pid=$!
wait_port "$port_a"
bench "(a) 1 front end, SQLite" "http://127.0.0.1:$port_a"
kill "$sqlite_pid"
wait "$sqlite_pid" 2>/dev/null || true
sqlite_pid=""

bash "$here/scripts/cluster.sh" start "$work/one" --frontends 1 --port $((port + 10)) --server "$bin" --no-limits \
  --max-per-peer "$per_peer" --admin-offset 500 >/dev/null
bench "(b) 1 front end, PostgreSQL" "http://127.0.0.1:$((port + 10))"
bash "$here/scripts/cluster.sh" stop "$work/one" --wipe >/dev/null

bash "$here/scripts/cluster.sh" start "$work/many" --frontends "$frontends" --port $((port + 20)) --nginx $((port + 19)) \
  --server "$bin" --no-limits --max-per-peer "$per_peer" --admin-offset 500 >/dev/null
bench "(c) $frontends front ends, PostgreSQL, nginx" "http://127.0.0.1:$((port + 19))"
# The same cluster again, its balancer now HTTPS only.
bash "$here/scripts/cluster.sh" stop "$work/many" >/dev/null
bash "$here/scripts/cluster.sh" start "$work/many" --frontends "$frontends" --port $((port + 20)) --nginx $((port + 19)) \
  --server "$bin" --no-limits --max-per-peer "$per_peer" --admin-offset 500 --tls >/dev/null
bench "(d) as (c), nginx over TLS" "https://127.0.0.1:$((port + 19))"

echo "== $conns connections, $threads wrk threads, ${secs}s each, answers awaited $timeout; requests/s and p99 latency"
printf '%-40s %-28s %s\n' "" "submissions" "world list reads"
for k in "(a) 1 front end, SQLite" "(b) 1 front end, PostgreSQL" "(c) $frontends front ends, PostgreSQL, nginx" \
  "(d) as (c), nginx over TLS"; do
  printf '%-40s %-28s %s\n' "$k" "${result["$k submit"]}" "${result["$k list"]}"
done
b="$(echo "${result["(b) 1 front end, PostgreSQL submit"]}" | cut -d' ' -f1)"
c="$(echo "${result["(c) $frontends front ends, PostgreSQL, nginx submit"]}" | cut -d' ' -f1)"
awk -v b="$b" -v c="$c" 'BEGIN { if (b > 0) printf "submissions (c)/(b): %.2fx\n", c / b }'

#!/usr/bin/env bash
# A local score service past one machine's worth of front ends: a PostgreSQL
# cluster in a folder, tamzel-server front ends on consecutive ports sharing
# its database and, optionally, nginx balancing them on one port.
#
#   scripts/cluster.sh start DIR [--frontends N] [--port P] [--nginx PORT] [--server BIN] [--no-limits]
#                                [--max-per-peer N] [--admin-offset K]
#                                [--tls [--tls-cert FILE --tls-key FILE]]
#   scripts/cluster.sh stop DIR [--wipe]
#   scripts/cluster.sh health DIR
#
# start: makes the cluster in DIR/pg when missing (initdb; a random password
#   for the database user "tamzel", kept in DIR/pgpass, mode 600), starts it
#   on a free port of 127.0.0.1, creates the database "tamzel", then starts N
#   front ends (default 2) on ports P, P+1, ... (default 8091) and, with
#   --nginx, a balancer on PORT. DIR/url holds the database URL and DIR/ports
#   the front ends' ports. Clients of the database need PGPASSFILE=DIR/pgpass.
#   --frontends 0 starts the database alone.
#   A front end joins the balancer once its /health (admin port = its port
#   + K, default 1000) answers 200. Behind --nginx the balancer names the client in
#   X-Forwarded-For and the front ends trust it (--trusted-proxy 127.0.0.1),
#   so their rate limits count each client; the balancer holds a client to
#   --max-per-peer requests at once (default 256, as the front ends hold a
#   client to that many connections). --no-limits switches the rate limits
#   and growth bound off (load tests).
#   --tls: the balancer speaks HTTPS only (TLS 1.2 and 1.3), with the certificate
#   and key given, or else a throwaway CA (DIR/tls/ca.pem, what the game's
#   --ca-file takes) and a certificate for 127.0.0.1 and localhost it signs,
#   kept for the next start. Its access log (DIR/nginx/access.log) has the path,
#   never the query, which holds the player's pin and the digest.
# stop: stops everything start started; --wipe also removes the cluster.
# health: asks every front end's /health; the balancer keeps only those that
#   answer 200 (run it from cron or a timer); exits 1 when none does.
# When run as root the cluster runs as the user "postgres" (or "tamzel-pg",
# created when neither exists): PostgreSQL refuses to run as root.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

usage() { sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 2 ] || usage
cmd=$1
dir=$2
shift 2
frontends=2
fe_port=8091
lb_port=""
bin="$here/build/server/tamzel-server"
wipe=""
per_peer=256
admin_offset=1000
server_args=()
tls=""
tls_cert=""
tls_key=""
while [ $# -gt 0 ]; do
  case "$1" in
    --frontends) frontends=$2; shift 2 ;;
    --port) fe_port=$2; shift 2 ;;
    --nginx) lb_port=$2; shift 2 ;;
    --server) bin=$2; shift 2 ;;
    --wipe) wipe=1; shift ;;
    --no-limits) server_args+=(--growth-rate 0 --name-per-minute 0 --address-per-minute 0 --new-names-per-minute 0); shift ;;
    --admin-offset) admin_offset=$2; shift 2 ;;
    --tls) tls=1; shift ;;
    --tls-cert) tls=1; tls_cert=$2; shift 2 ;;
    --tls-key) tls=1; tls_key=$2; shift 2 ;;
    --max-per-peer) per_peer=$2; server_args+=(--max-per-peer "$2"); shift 2 ;;
    *) usage ;;
  esac
done
if [ -n "$tls_cert$tls_key" ] && { [ -z "$tls_cert" ] || [ -z "$tls_key" ]; }; then
  echo "cluster: --tls-cert and --tls-key go together" >&2
  exit 2
fi
if [ "$cmd" = start ] && [ -n "$tls" ]; then
  [ -n "$lb_port" ] || { echo "cluster: --tls is the balancer's: give --nginx PORT" >&2; exit 2; }
  for f in $tls_cert $tls_key; do
    [ -r "$f" ] || { echo "cluster: cannot read $f" >&2; exit 2; }
  done
  [ -z "$tls_cert" ] || { tls_cert="$(realpath "$tls_cert")"; tls_key="$(realpath "$tls_key")"; }
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$pg_bin/initdb" ] || { echo "cluster: PostgreSQL is not installed (bash scripts/deps.sh)" >&2; exit 1; }

# The user the cluster runs as, and a way to run a command as that user.
as_owner() { "$@"; }
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres
  else
    owner=tamzel-pg
    id "$owner" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$owner"
  fi
  as_owner() { runuser -u "$owner" -- "$@"; }
fi

free_port() {
  local p=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; do p=$((p + 1)); done
  echo "$p"
}

# 0 when the front end's admin address answers /health with 200 (its port + the offset).
healthy() {
  local offset
  offset="$(cat "$dir/admin_offset" 2>/dev/null || echo 1000)"
  curl -s -o /dev/null -m 2 -w '%{http_code}' "http://127.0.0.1:$(($1 + offset))/health" | grep -q '^200$'
}

wait_healthy() {
  for _ in $(seq 100); do
    healthy "$1" && return 0
    sleep 0.05
  done
  return 1
}

# The balancer's configuration, sending requests only to the front ends given.
# Each worker has room for its share of 10,000 clients and as many upstream
# connections, and keeps enough of those open that a busy balancer does not
# open a new one per request (the closed ones would use up the local ports).
# It is the edge: the client's own X-Forwarded-For is replaced, not passed on.
# Every request's query holds the player's name with its pin and the digest, so
# no log may have it: the access log has the path ($uri) only, and the error log
# only what stops nginx itself, since its request errors quote the whole request
# line (the front ends' /health and /metrics tell of a failing upstream).
write_nginx_conf() {
  local tls_conf=""
  [ -f "$dir/nginx/tls" ] && tls_conf="$(cat "$dir/nginx/tls")"
  {
    echo "worker_processes 4; pid $dir/nginx/nginx.pid; error_log $dir/nginx/error.log crit;"
    [ "$(id -u)" -eq 0 ] && echo "user nobody nogroup;"
    echo "events { worker_connections 16384; }"
    echo "http { log_format nopin '\$remote_addr [\$time_local] \"\$request_method \$uri \$server_protocol\" '"
    echo "    '\$status \$body_bytes_sent \$request_time \$upstream_addr';"
    echo "  access_log $dir/nginx/access.log nopin buffer=64k flush=1s;"
    echo "  client_body_temp_path $dir/nginx/body; proxy_temp_path $dir/nginx/proxy;"
    echo "  fastcgi_temp_path $dir/nginx/fastcgi; uwsgi_temp_path $dir/nginx/uwsgi; scgi_temp_path $dir/nginx/scgi;"
    echo "  limit_conn_zone \$binary_remote_addr zone=peer:16m;"
    echo "  upstream tamzel { least_conn;"
    for p in "$@"; do echo "    server 127.0.0.1:$p max_fails=2 fail_timeout=5s;"; done
    echo "    keepalive 4096; }"
    if [ -n "$tls_conf" ]; then
      # HTTPS only: a plain request on this port is refused, never answered.
      echo "  server { listen 127.0.0.1:$(cat "$dir/nginx/port") ssl reuseport backlog=4096;"
      echo "    ssl_certificate ${tls_conf%% *}; ssl_certificate_key ${tls_conf#* };"
      echo "    ssl_protocols TLSv1.2 TLSv1.3; ssl_prefer_server_ciphers off;"
      echo "    ssl_ciphers ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305;"
      echo "    ssl_session_cache shared:tls:16m; ssl_session_timeout 1h; ssl_session_tickets off;"
    else
      echo "  server { listen 127.0.0.1:$(cat "$dir/nginx/port") reuseport backlog=4096;"
    fi
    echo "    limit_conn peer $(cat "$dir/nginx/per_peer");"
    echo "    location / { proxy_pass http://tamzel; proxy_http_version 1.1; proxy_set_header Connection \"\";"
    echo "      proxy_set_header X-Forwarded-For \$remote_addr; proxy_set_header X-Real-IP \$remote_addr; } } }"
  } >"$dir/nginx/nginx.conf"
}

# Asks every front end's /health and gives the balancer only those that answer 200.
health() {
  local good=()
  while read -r p; do
    if healthy "$p"; then
      echo "front end $p: healthy"
      good+=("$p")
    else
      echo "front end $p: NOT healthy"
    fi
  done <"$dir/ports"
  if [ -f "$dir/nginx/nginx.pid" ] && [ ${#good[@]} -gt 0 ]; then
    write_nginx_conf "${good[@]}"
    nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf" -s reload
    echo "balancer: ${#good[@]} front end(s)"
  fi
  [ ${#good[@]} -gt 0 ]
}

# A throwaway CA in DIR/tls and a certificate for 127.0.0.1 and localhost it
# signs; both kept, so a game given DIR/tls/ca.pem trusts the next start too.
throwaway_certs() {
  local t="$dir/tls"
  # Made again a day before the certificate or the CA would expire (both last 30 days).
  if [ -f "$t/key.pem" ] && openssl x509 -checkend 86400 -noout -in "$t/cert.pem" >/dev/null 2>&1 &&
    openssl x509 -checkend 86400 -noout -in "$t/ca.pem" >/dev/null 2>&1; then
    return
  fi
  mkdir -p "$t"
  chmod 700 "$t"
  local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${ec[@]}" -keyout "$t/ca.key" -out "$t/ca.pem" -days 30 \
    -subj "/CN=Tamzel throwaway CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>"$t/openssl.log"
  openssl req "${ec[@]}" -keyout "$t/key.pem" -out "$t/cert.csr" -subj "/CN=localhost" 2>>"$t/openssl.log"
  printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >"$t/cert.ext"
  openssl x509 -req -in "$t/cert.csr" -CA "$t/ca.pem" -CAkey "$t/ca.key" -CAcreateserial \
    -days 30 -extfile "$t/cert.ext" -out "$t/cert.pem" 2>>"$t/openssl.log"
  rm -f "$t/cert.csr" "$t/cert.ext" "$t/ca.srl"
  chmod 644 "$t/ca.pem" "$t/cert.pem"
}

wait_port() {
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# The data folder must be reachable by the owner; a folder under a private
# home is not, so the cluster then lives in /tmp with a link from DIR/pg.
data_dir() {
  if [ -L "$dir/pg" ]; then readlink "$dir/pg"; return; fi
  if [ "$owner" = "$(id -un)" ] || as_owner test -x "$dir"; then
    mkdir -p "$dir/pg"
    if [ "$owner" != "$(id -un)" ]; then chown "$owner" "$dir/pg"; fi
    chmod 700 "$dir/pg"
    echo "$dir/pg"
    return
  fi
  local tmp
  tmp="$(mktemp -d /tmp/tamzel-pg.XXXXXX)"
  chown "$owner" "$tmp"
  ln -s "$tmp" "$dir/pg"
  echo "$tmp"
}

start() {
  local data pw port url
  data="$(data_dir)"
  if [ ! -f "$data/PG_VERSION" ]; then
    pw="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    local pwfile
    pwfile="$(mktemp)"
    printf '%s\n' "$pw" >"$pwfile"
    if [ "$owner" != "$(id -un)" ]; then chown "$owner" "$pwfile"; fi
    as_owner "$pg_bin/initdb" -D "$data" -U tamzel --pwfile="$pwfile" --auth=scram-sha-256 \
      -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 || { rm -f "$pwfile"; cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$pwfile"
    printf '%s\n' "$pw" >"$dir/password"
    chmod 600 "$dir/password"
  fi
  # Loopback only, no Unix socket (its folder may not exist or be writable).
  # Another cluster may take the port between the look and the start.
  port=55431
  if as_owner "$pg_bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    echo "cluster: already running in $dir (stop it first)" >&2
    exit 1
  fi
  for attempt in 1 2 3 4 5; do
    port="$(free_port $((port + 1)))"
    if as_owner "$pg_bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 \
      -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories= -c max_connections=300" start \
      >/dev/null; then
      break
    fi
    if [ "$attempt" = 5 ] || ! tail -5 "$data/server.log" | grep -q "could not bind\|in use"; then
      echo "cluster: PostgreSQL did not start:" >&2
      tail -20 "$data/server.log" >&2
      exit 1
    fi
  done
  umask 077
  printf '127.0.0.1:%s:*:tamzel:%s\n' "$port" "$(cat "$dir/password")" >"$dir/pgpass"
  umask 022
  export PGPASSFILE="$dir/pgpass"
  if ! "$pg_bin/psql" -qAt "postgresql://tamzel@127.0.0.1:$port/postgres" \
      -c "SELECT 1 FROM pg_database WHERE datname = 'tamzel'" | grep -q 1; then
    "$pg_bin/psql" -q "postgresql://tamzel@127.0.0.1:$port/postgres" -c "CREATE DATABASE tamzel" >/dev/null
  fi
  url="postgresql://tamzel@127.0.0.1:$port/tamzel"
  echo "$url" >"$dir/url"
  echo "database $url (PGPASSFILE=$dir/pgpass)"

  : >"$dir/ports"
  : >"$dir/pids"
  echo "$admin_offset" >"$dir/admin_offset"
  if [ "$frontends" -gt 0 ]; then
    [ -x "$bin" ] || { echo "cluster: no server binary at $bin (build first or pass --server)" >&2; exit 1; }
    for i in $(seq 0 $((frontends - 1))); do
      local p=$((fe_port + i))
      "$bin" --port "$p" --admin-port $((p + admin_offset)) --db "$url" ${lb_port:+--trusted-proxy 127.0.0.1} \
        "${server_args[@]}" >>"$dir/frontend-$p.log" 2>&1 &
      echo $! >>"$dir/pids"
      wait_port "$p" || { echo "cluster: front end on port $p did not start:" >&2; cat "$dir/frontend-$p.log" >&2; exit 1; }
      # Only a front end whose /health answers joins the balancer.
      wait_healthy "$p" || { echo "cluster: front end on port $p is not healthy:" >&2; cat "$dir/frontend-$p.log" >&2; exit 1; }
      echo "$p" >>"$dir/ports"
      echo "front end http://127.0.0.1:$p/Tamzel/"
    done
  fi
  if [ -n "$lb_port" ]; then
    command -v nginx >/dev/null || { echo "cluster: nginx is not installed (bash scripts/deps.sh)" >&2; exit 1; }
    mkdir -p "$dir/nginx"
    echo "$lb_port" >"$dir/nginx/port"
    echo "$per_peer" >"$dir/nginx/per_peer"
    rm -f "$dir/nginx/tls"
    if [ -n "$tls" ]; then
      command -v openssl >/dev/null || { echo "cluster: openssl is not installed (bash scripts/deps.sh)" >&2; exit 1; }
      if [ -z "$tls_cert" ]; then
        throwaway_certs
        tls_cert="$dir/tls/cert.pem"
        tls_key="$dir/tls/key.pem"
      fi
      echo "$tls_cert $tls_key" >"$dir/nginx/tls"
    fi
    mapfile -t ports <"$dir/ports"
    write_nginx_conf "${ports[@]}"
    # Workers that have dropped root cannot raise their descriptor limit themselves.
    (ulimit -n 40000 2>/dev/null || ulimit -n "$(ulimit -Hn)"; nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf")
    wait_port "$lb_port" || { echo "cluster: nginx did not start" >&2; cat "$dir/nginx/error.log" >&2; exit 1; }
    if [ -n "$tls" ]; then
      echo "balancer https://127.0.0.1:$lb_port/Tamzel/ (certificate $tls_cert)"
      if [ "$tls_cert" = "$dir/tls/cert.pem" ]; then echo "throwaway CA $dir/tls/ca.pem (the game's --ca-file)"; fi
    else
      echo "balancer http://127.0.0.1:$lb_port/Tamzel/"
    fi
  fi
}

stop() {
  if [ -f "$dir/nginx/nginx.pid" ]; then
    kill "$(cat "$dir/nginx/nginx.pid")" 2>/dev/null || true
    rm -f "$dir/nginx/nginx.pid"
  fi
  if [ -f "$dir/pids" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$dir/pids"
    while read -r pid; do while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done; done <"$dir/pids"
    rm -f "$dir/pids"
  fi
  local data
  data="$(readlink -f "$dir/pg" 2>/dev/null || true)"
  if [ -n "$data" ] && [ -f "$data/postmaster.pid" ]; then
    as_owner "$pg_bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null || true
  fi
  if [ -n "$wipe" ]; then
    [ -n "$data" ] && rm -rf "$data"
    rm -rf "$dir/pg" "$dir/pgpass" "$dir/password" "$dir/url" "$dir/ports" "$dir/nginx" "$dir/tls"
  fi
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  health) health ;;
  *) usage ;;
esac

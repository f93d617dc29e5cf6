#!/usr/bin/env bash
# Certificates a client must refuse, for the TLS tests:
#   certs.sh OUT CA_CERT CA_KEY
# OUT/other-ca.pem   a CA that signed nothing the balancer shows
# OUT/expired.pem    a certificate for 127.0.0.1 and localhost signed by CA_CERT whose
# OUT/expired.key    validity ended in 2020 (openssl ca takes dates in the past; x509 -req does not)
set -euo pipefail
out=$1 ca_cert=$2 ca_key=$3
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout "$out/other-ca.key" -out "$out/other-ca.pem" -days 30 \
  -subj "/CN=Another CA" -addext "basicConstraints=critical,CA:TRUE" 2>/dev/null
openssl req "${ec[@]}" -keyout "$out/expired.key" -out "$out/expired.csr" -subj "/CN=localhost" 2>/dev/null
mkdir -p "$out/ca-db"
: >"$out/ca-db/index.txt"
echo 01 >"$out/ca-db/serial"
cat >"$out/ca-db/ca.cnf" <<CNF
[ ca ]
default_ca = past
[ past ]
dir = $out/ca-db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
default_md = sha256
policy = any
copy_extensions = none
x509_extensions = server
[ any ]
commonName = supplied
[ server ]
subjectAltName = IP:127.0.0.1,DNS:localhost
basicConstraints = critical,CA:FALSE
extendedKeyUsage = serverAuth
CNF
openssl ca -batch -notext -config "$out/ca-db/ca.cnf" -cert "$ca_cert" -keyfile "$ca_key" \
  -startdate 20200101000000Z -enddate 20200201000000Z -in "$out/expired.csr" \
  -out "$out/expired.pem" 2>"$out/ca-db/log" || { cat "$out/ca-db/log" >&2; exit 1; }
rm -rf "$out/ca-db" "$out/expired.csr"

#!/usr/bin/env bash
# Two real game processes, each on its own Xvfb display, against one tamzel-server: the host
# invites, the friend joins by the code, both open the shared table, the host starts, and a
# picture of each table is taken at the same moment of the round.
# With "play", both players also tap along their fans from the start on, so the friend plays
# his own seat, and the pictures are taken once seat 2 has played. With "end", they play on to
# the deal's end and both result boards are taken too.
# usage: two_devices.sh TAMZEL TAMZEL_SERVER OUTDIR [play|end]
set -euo pipefail
game=$1 server=$2 out=$3 play=${4:-}
ending=""
[ "$play" = end ] && play=play ending=1
# A whole deal needs taps on every card of the fan, its outer ones and a last one alone too.
last_tap=9000 tap_left=380 tap_span=620 tap_y=735
[ -n "$ending" ] && last_tap=40000 tap_left=320 tap_span=720 tap_y=680
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "two_devices: $*" >&2
  # What each device showed when it failed.
  [ -n "${dh:-}" ] && import -display "$dh" -window root "$out/failed_host.png" 2>/dev/null
  [ -n "${df:-}" ] && import -display "$df" -window root "$out/failed_friend.png" 2>/dev/null
  for f in "$work"/*.log; do echo "--- $f" >&2; tail -5 "$f" >&2; done
  exit 1
}

# A display of its own for each device; Xvfb names the free number it took.
display=""
start_display() {
  Xvfb -displayfd 3 -screen 0 1366x832x24 -nolisten tcp 3>"$work/display.$1" \
    >/dev/null 2>"$work/xvfb.$1.log" &
  pids+=($!)
  local num=""
  for _ in $(seq 100); do
    # The number is whole once its line ends.
    if [ "$(tail -c1 "$work/display.$1" | od -An -c | tr -d ' ')" = '\n' ]; then
      num=$(tr -dc '0-9' <"$work/display.$1")
      break
    fi
    sleep 0.1
  done
  [ -n "$num" ] || fail "Xvfb did not start"
  display=:$num
}

"$server" --port 0 --db "$work/server.db" 2>"$work/server.log" &
pids+=($!)
for _ in $(seq 100); do
  grep -q " port [0-9]" "$work/server.log" && break
  sleep 0.1
done
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/server.log" | head -1)
[ -n "$port" ] || fail "tamzel-server did not start"
service=http://127.0.0.1:$port/Tamzel/

# Each device has a name already, so the menu leads straight to the invitation screen.
device_dir() {
  mkdir -p "$work/$1"
  printf '[Name]\nName=%s\nPin=PIN12345\nMyName=%s\n[Photo]\nclick=1\nPhoto=%s\n[Skip]\nSkip=0\n' \
    "$2" "${2%%-*}" "$3" >"$work/$1/save.ini"
}
device_dir host ASHA------PIN12345 12
device_dir friend POPY------PIN12345 40

# Screen units: the menu and lobby screens are 1024 wide, the table 1366; the back key leaves
# the welcome and the scores screens.
cat >"$work/host.txt" <<'SCRIPT'
60 key Back
200 key Back
300 press 512 703
301 release 512 703
360 press 362 250
361 release 362 250
# the waiting room, then M Play
800 press 512 556
801 release 512 556
# Start, once the friend is at the table too
1400 press 683 376
1401 release 683 376
SCRIPT
# Taps along a fan, one every 45 frames from frame $1 on.
fan_taps() {
  [ "$play" = play ] || return 0
  local k=0
  for f in $(seq "$1" 45 "$last_tap"); do
    x=$((tap_left + (k * 137) % tap_span))
    printf '%d press %d %d\n%d release %d %d\n' "$f" "$x" "$tap_y" $((f + 1)) "$x" "$tap_y"
    k=$((k + 1))
  done
}
fan_taps 1500 >>"$work/host.txt"
start_display host
dh=$display
DISPLAY=$dh "$game" --software --data-dir "$work/host" --service "$service" --seed 5 \
  --record "$work/host.jsonl" --input "$work/host.txt" >"$work/host.log" 2>&1 &
pids+=($!)

# The friend types the code the host drew.
code=""
for _ in $(seq 200); do
  code=$(sed -n 's/^roomName *= *\([A-Z]*\).*/\1/p' "$work/host/name.ini" 2>/dev/null | head -1 || true)
  [ -n "$code" ] && break
  sleep 0.1
done
[ -n "$code" ] || fail "the host drew no code"
cat >"$work/friend.txt" <<SCRIPT
60 key Back
200 key Back
300 press 512 703
301 release 512 703
360 press 362 590
361 release 362 590
420 type $code
440 key Enter
# the waiting room once the room is found, then M Play
800 press 512 556
801 release 512 556
SCRIPT
fan_taps 1000 >>"$work/friend.txt"
start_display friend
df=$display
DISPLAY=$df "$game" --software --data-dir "$work/friend" --service "$service" \
  --record "$work/friend.jsonl" --input "$work/friend.txt" >"$work/friend.log" 2>&1 &
pids+=($!)

# The friend's table deals from the host's map; the host's deal leads after Start.
for _ in $(seq 400); do
  grep -q '"how":"map"' "$work/friend.jsonl" 2>/dev/null && grep -q '"ev":"play"' "$work/host.jsonl" 2>/dev/null && break
  sleep 0.1
done
grep -q '"how":"map"' "$work/friend.jsonl" 2>/dev/null || fail "the friend's table was never dealt"
grep -q '"ev":"play"' "$work/host.jsonl" 2>/dev/null || fail "the host's deal never led"
# A few plays into the round, both pictures at once; with "play", once seat 2 has played twice
# after the lead (the friend's own card or, were he away, the computer's).
if [ "$play" = play ]; then
  for _ in $(seq 600); do
    [ "$(grep -c '"ev":"play","f":[0-9]*,"seat":2' "$work/host.jsonl" 2>/dev/null || true)" -ge 2 ] && break
    sleep 0.1
  done
  sleep 1
else
  sleep 4
fi
import -display "$dh" -window root "$out/host_table.png" &
shot=$!
import -display "$df" -window root "$out/friend_table.png"
wait "$shot" || true
[ -s "$out/host_table.png" ] && [ -s "$out/friend_table.png" ] || fail "no pictures"

# The friend's hands are the host's, seat by seat.
hands() {
  grep -m1 '"ev":"deal"' "$1" | sed 's/.*"hands":\[\[\(.*\)\]\].*/\1/' | sed 's/\],\[/\n/g' |
    while read -r seat; do echo "$seat" | tr ',' '\n' | sort | tr '\n' ' '; echo; done
}
[ "$(hands "$work/host.jsonl")" = "$(hands "$work/friend.jsonl")" ] || fail "the friend was dealt other cards"
if [ -n "$ending" ]; then
  # The host's deal ends; the friend's table follows with its own result board.
  for _ in $(seq 9000); do
    grep -q '"ev":"end"' "$work/friend.jsonl" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '"ev":"end"' "$work/host.jsonl" || fail "the host's deal did not end"
  grep -q '"ev":"end"' "$work/friend.jsonl" || fail "the friend's table did not end"
  sleep 2
  import -display "$dh" -window root "$out/host_end.png" &
  shot=$!
  import -display "$df" -window root "$out/friend_end.png"
  wait "$shot" || true
  grep '"ev":"end"' "$work/host.jsonl" "$work/friend.jsonl"
fi
echo "two_devices: code $code, pictures in $out"

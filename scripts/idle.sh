#!/usr/bin/env bash
# What the game costs while it waits, under Xvfb: the share of one core (all its threads), the
# frames presented and the steps run a second, for the Welcome screen, the menu, the table
# waiting for the player, a deal in play (an input script that keeps pressing the fan) and the
# window unmapped, with both renderers at 1366x832 and 2560x1440. "opengl" is the GL renderer
# (--accelerated where the game has it), whatever the game would choose by itself.
#   bash scripts/idle.sh [SECONDS] [BINARY]     (20 s a case; build/tamzel)
# RENDERERS="opengl software" and SIZES="1366x832 2560x1440" pick a part.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}
bin=$(realpath "${2:-build/tamzel}")
renderers=${RENDERERS:-opengl software}
sizes=${SIZES:-1366x832 2560x1440}
command -v xdotool >/dev/null || {
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends xdotool
}
[ -x "$bin" ] || cmake --build build -j4 --target tamzel >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

# Welcome -> (Continue) -> yesterday's scores -> (Back) -> menu -> Play -> Continue -> table.
cat >"$work/menu.txt" <<'EOF'
30 press 512 576
31 release 512 576
200 key Back
EOF
cat "$work/menu.txt" - >"$work/table.txt" <<'EOF'
258 move 512 315
260 press 512 315
262 release 512 315
420 move 512 576
422 press 512 576
424 release 512 576
EOF
# Presses along the fan and now and then on Take, every 8 steps: the deal goes on.
cp "$work/table.txt" "$work/play.txt"
awk 'BEGIN { f = 700; for (i = 0; f < 9000; i++) {
  x = 300 + (i % 14) * 56; y = i % 3 ? 680 : 700
  if (i % 15 == 14) { x = 1208; y = 343 }
  printf "%d move %d %d\n%d press %d %d\n%d release %d %d\n", f, x, y, f + 1, x, y, f + 3, x, y
  f += 8 } }' >>"$work/play.txt"

# The step of the run's first "frames:" line at or past $2 in log $1, waiting for it.
wait_step() {
  local log=$1 want=$2 pid=$3
  while kill -0 "$pid" 2>/dev/null; do
    local got
    got=$(awk -v w="$want" '$1 == "frames:" && $3 >= w { print $3 " " $5; exit }' "$log")
    [ -n "$got" ] && { echo "$got"; return 0; }
    sleep 0.05
  done
  return 1
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# case_run NAME FROM_STEP INPUT|- UNMAP(0|1) renderer-flags... ; prints "cpu% fps".
case_run() {
  local name=$1 from=$2 input=$3 unmap=$4
  shift 4
  local log="$work/$name.log" data="$work/data-$name"
  rm -rf "$data"
  local args=(--offline --seed 7 --data-dir "$data" "$@")
  [ "$input" != - ] && args+=(--input "$work/$input")
  TAMZEL_FRAME_LOG=1 "$bin" "${args[@]}" 2>"$log" >/dev/null &
  local pid=$!
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --pid "$pid" 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.05
  done
  xdotool windowsize "$win" "$W" "$H" 2>/dev/null || true
  [ "$unmap" = 1 ] && { wait_step "$log" $((from - 60)) "$pid" >/dev/null; xdotool windowunmap "$win"; }
  local a b t0 t1 c0 c1
  a=$(wait_step "$log" "$from" "$pid") || { echo "fail|fail"; return; }
  c0=$(cpu_ticks "$pid")
  t0=$(date +%s.%N)
  b=$(wait_step "$log" $((${a% *} + secs * 60)) "$pid") || { echo "fail|fail"; return; }
  c1=$(cpu_ticks "$pid")
  t1=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v a="$a" -v b="$b" -v hz="$hz" \
    'BEGIN { split(a, x, " "); split(b, y, " "); t = t1 - t0
      printf "%.1f%%|%.1f fps, %.0f steps/s\n", 100 * (c1 - c0) / hz / t, (y[2] - x[2]) / t, (y[1] - x[1]) / t }'
}

echo "| renderer | window | Welcome idle | menu idle | table waiting | deal in play | unmapped |"
echo "|---|---|---|---|---|---|---|"
disp=${DISP:-70}
for size in $sizes; do
  W=${size%x*}
  H=${size#*x}
  for r in $renderers; do
    # GL is asked for by name where the game knows the flag (it may choose software itself).
    flags=()
    [ "$r" = software ] && flags=(--software)
    [ "$r" = opengl ] && "$bin" --help | grep -q -- --accelerated && flags=(--accelerated)
    export DISPLAY=:$disp
    Xvfb ":$disp" -screen 0 "$((W + 40))x$((H + 60))x24" -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    row="| $r | ${W}x$H |"
    for c in "welcome 300 - 0" "menu 420 menu.txt 0" "table 1000 table.txt 0" \
      "play 1000 play.txt 0" "unmapped 360 - 1"; do
      # shellcheck disable=SC2086
      set -- $c
      res=$(case_run "$1" "$2" "$3" "$4" "${flags[@]}")
      row+=" ${res%|*} (${res#*|}) |"
    done
    echo "$row"
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  done
done

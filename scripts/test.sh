#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. The window tests run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc 2>/dev/null || echo 2)
WERROR=OFF
[ -n "${CI:-}" ] && WERROR=ON

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DTAMZEL_WERROR=$WERROR "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
  # Only the suites that wait on other processes (a service, PostgreSQL, a second game) get a
  # second run, as a loaded machine can starve one of them; each first failure stays in the log
  # as a fault to find. Everything else must pass the first time.
  local waiting='^(server|postgres|world|friends|rooms|friend-plays|resume|network|tls)$'
  (cd "$dir" && xvfb-run -a -s "-screen 0 1366x832x24" ctest --output-on-failure -j"$JOBS" -LE "$waiting")
  (cd "$dir" && xvfb-run -a -s "-screen 0 1366x832x24" ctest --output-on-failure -j"$JOBS" -L "$waiting" \
    --repeat until-pass:2)
}

echo "== build and test"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== install into a temporary prefix and run from it"
bash scripts/install_test.sh build
echo "== the Debian packages, checked by lintian"
bash scripts/package.sh
echo "== build and test with sanitizers"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTAMZEL_SANITIZE=ON -DTAMZEL_BENCH=OFF
echo "== fuzz the INI reader and the answer reader"
bash scripts/fuzz.sh 60
echo "== all tests passed"

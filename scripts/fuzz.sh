#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) on its corpus
# in fuzz/corpus. New inputs go to a scratch folder, not into the tree; a crash leaves its
# input in build-fuzz/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
CXX_FUZZ=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$CXX_FUZZ" ]; then
  echo "fuzz: no clang++ (scripts/deps.sh installs clang-14)" >&2
  exit 1
fi
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMZEL_FUZZ=ON -DTAMZEL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$JOBS" --target fuzz_ini_reader fuzz_answer_reader
for t in ini_reader answer_reader; do
  corpus=fuzz/corpus/${t%_reader}
  scratch=$(mktemp -d)
  echo "== fuzz $t for ${SECONDS_EACH}s"
  if ! (cd build-fuzz && ASAN_OPTIONS=detect_leaks=0 "./fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" \
    -max_len=8192 "$scratch" "../$corpus" 2>&1 | tail -n 1); then
    rm -rf "$scratch"
    echo "fuzz: $t failed; its input is in build-fuzz/" >&2
    exit 1
  fi
  rm -rf "$scratch"
done

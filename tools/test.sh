#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: a normal build, and a build
# with the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite build "-DCMAKE_BUILD_TYPE=RelWithDebInfo"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize "-DCMAKE_BUILD_TYPE=Debug" -DSANITIZE=ON -DBUILD_BENCH=OFF

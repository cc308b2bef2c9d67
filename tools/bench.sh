#!/usr/bin/env bash
# Measures every benchmark at full size in a Release build of its own (build-bench/),
# one after another, each printing its figures side by side with its baseline; the run
# fails when any misses its target. The test command runs the same programs once, quickly,
# judging only what cannot vary by chance; the times are judged here, on a machine as
# quiet as can be had, and the figures go into the README's table of benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DWARNINGS_AS_ERRORS=ON -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_MAN=OFF
cmake --build build-bench -j "$(nproc)"
failed=()
for bench in render_bytes_bench key_wait_cpu_bench pause_overshoot_bench timeprobe_pass_bench \
  resume_start_bench resume_search_bench follow_wakeups_bench viewer_check_bench viewer_report_bench; do
  echo "==== $bench"
  "build-bench/bench/$bench" || failed+=("$bench")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "==== off target: ${failed[*]}"
  exit 1
fi
echo "==== every benchmark on target"

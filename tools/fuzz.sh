#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in a build folder of their own
# (the address and undefined-behaviour sanitizers on the whole tree, the fuzzer's
# coverage on the console and viewer libraries) and runs each one for a bounded time on
# a copy of its seed corpus, all at the same time. New corpus entries and crash inputs stay in the
# build folder: the seeds in the tree are never written. Fails if any target crashes,
# with the crash input and the command that replays it.
#   FUZZ_SECONDS  fuzzing time per target (default 25)
#   FUZZ_BUILD    the build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-25}
dir=${FUZZ_BUILD:-build-fuzz}
targets=(key_line_fuzz int_token_fuzz renderer_vterm_fuzz console_fuzz viewer_run_fuzz)

cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSANITIZE=ON -DBUILD_FUZZ=ON -DBUILD_BENCH=OFF -DBUILD_MAN=OFF -DWARNINGS_AS_ERRORS=ON
cmake --build "$dir" -j "$(nproc)" --target fuzz_targets

runs=$dir/fuzz-runs
rm -rf "$runs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$runs/$target"
  cp -r "tests/fuzz/corpus/$target" "$runs/$target/corpus"
  UBSAN_OPTIONS=print_stacktrace=1 "$dir/tests/fuzz/$target" -max_total_time="$seconds" \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$runs/$target/" \
    "$runs/$target/corpus" >"$runs/$target/log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$runs/$target/log")
    runs_done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$target/log")
    echo "fuzz $target: no crash in ${seconds} s, $runs_done inputs, $rate per second"
  else
    failed+=("$target")
    echo "fuzz $target: FAILED; the end of its log ($runs/$target/log):"
    tail -n 40 "$runs/$target/log"
    for input in "$runs/$target"/crash-* "$runs/$target"/timeout-* "$runs/$target"/leak-* \
                 "$runs/$target"/oom-*; do
      if [ -e "$input" ]; then echo "replay: $dir/tests/fuzz/$target $input"; fi
    done
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${failed[*]} failed"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds} s without a crash"

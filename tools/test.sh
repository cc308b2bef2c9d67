#!/usr/bin/env bash
# Builds everything and checks it, one step after another; the first failure stops the
# run. Every build treats warnings as errors. To add a check, write a function below and
# name it in `steps`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

# configure DIR [CMAKE OPTIONS...]: the configure output is shown, not hidden.
configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DWARNINGS_AS_ERRORS=ON "$@"
  cmake --build "$dir" -j "$jobs"
}

# run_tests DIR [CTEST OPTIONS...]
run_tests() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
}

# GCC, optimised: every test, the benchmarks and the manual pages built (the benchmarks
# run in the Release step).
gcc_build() {
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  run_tests build -LE '^bench$'
}

# GCC, Release (-O3, where GCC's flow warnings see furthest): everything compiles
# warning-free, and every benchmark runs once, quickly, failing only on what cannot vary
# by chance; tools/bench.sh measures their times at full size.
release_build() {
  configure build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_MAN=OFF
  run_tests build-release -L '^bench$'
}

# clang-tidy with the checks of .clang-tidy on every source of the project: the programs,
# the console and the viewer, the tests, the benchmarks and the fuzz targets, all cores at
# once; any finding fails the step (.clang-tidy makes every warning an error). It reads
# the compile commands of a clang configuration with every part switched on (only
# configured, and the commands named by the project's own files: the linter compiles
# nothing), so that the fuzz targets, which only clang builds, are checked too, and so
# that no GCC-only flag reaches clang's parser. The sources checked are the project's
# files; the layer probes, which must not compile and exist only in the build folder,
# are left out. The count of files checked is printed, so that a filter matching nothing
# shows.
tidy_check() {
  cmake -S . -B build-tidy -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_FUZZ=ON -DSANITIZE=ON -DBUILD_MAN=OFF
  cmake --build build-tidy --target real_compile_commands
  local sources="$PWD/(?!build-tidy/)"
  run-clang-tidy -p build-tidy -j "$jobs" -quiet "$sources" | tee build-tidy/tidy.log
  local checked
  checked=$(grep -c '^clang-tidy' build-tidy/tidy.log || true)
  echo "clang-tidy checked $checked sources"
  [ "$checked" -gt 100 ] || { echo "clang-tidy found too few sources to check"; return 1; }
}

# The sanitizer and clang builds leave out two things that do not depend on the compiler
# and that the GCC build checks: the manual pages (with them their render test; the
# install test then expects no page), and the layer probes, which build or fail by each
# layer's include root, the same CMake in every build.
except_gcc_checked=(-E '^LayerDirection\.')

# GCC with the address and undefined-behaviour sanitizers: every other test.
sanitizer_build() {
  configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCH=OFF \
    -DBUILD_MAN=OFF
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests build-sanitize "${except_gcc_checked[@]}"
}

# clang, optimised: everything but the benchmarks and the manual pages compiles
# warning-free, and every other test runs.
clang_build() {
  configure build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DBUILD_BENCH=OFF -DBUILD_MAN=OFF
  run_tests build-clang "${except_gcc_checked[@]}"
}

# clang with libFuzzer: each fuzz target for a bounded time on its seed corpus.
fuzz_check() {
  bash tools/fuzz.sh
}

# The Debian package from the GCC build: built, lintian, installed, run, removed.
package_check() {
  bash tools/check-package.sh build
}

steps=(gcc_build release_build tidy_check sanitizer_build clang_build fuzz_check package_check)
for step in "${steps[@]}"; do
  echo "==== $step"
  "$step"
done
echo "==== all steps passed: ${steps[*]}"

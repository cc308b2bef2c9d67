#!/usr/bin/env bash
# Builds timeprobe, irqmask, timeprobe-view and their manual pages (no tests, no
# benchmarks: only what building and running need is installed), then starts timeprobe in
# a new folder of its own under runs/ (named after the start time, e.g.
# runs/2026-12-23_18-42-43), so that no start ever empties the files of an earlier run;
# runs/latest points at it. The folder and how to follow and resume the run are printed
# before timeprobe starts and again when it ends; the script ends with timeprobe's exit
# status. Arguments go to timeprobe (the four numbers as --from N --to N --left N
# --right N, say).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF \
  -DBUILD_BENCH=OFF -DBUILD_MAN=ON
cmake --build build -j "$(nproc)"

mkdir -p runs
stamp=$(date +%Y-%m-%d_%H-%M-%S)
run=runs/$stamp
# Two starts within the same second get -2, -3, ...; mkdir without -p never reuses a
# folder that is already there.
n=1
until mkdir "$run" 2>/dev/null; do
  n=$((n + 1))
  run=runs/$stamp-$n
done
ln -sfn "$(basename "$run")" runs/latest
run=$(cd "$run" && pwd)
timeprobe=$(pwd)/build/timeprobe/timeprobe
viewer=$(pwd)/build/viewer/timeprobe-view

where() {
  echo "The run's folder: $run (runs/latest)"
  echo "  follow it from another terminal: $viewer --follow $run"
  echo "  go on with it after a cut:       cd $run && $timeprobe --resume"
}
where
status=0
(cd "$run" && "$timeprobe" "$@") || status=$?
echo "timeprobe ended with status $status."
where
exit "$status"

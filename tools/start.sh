#!/usr/bin/env bash
# Builds timeprobe, irqmask and timeprobe-view, then starts timeprobe in a new folder of
# its own under runs/ (named after the start time, e.g. runs/2026-12-23_18-42-43), so that
# no start ever empties the files of an earlier run. When the program ends, prints that
# folder and ends with the program's exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target timeprobe irqmask timeprobe-view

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
run=$(cd "$run" && pwd)

status=0
(cd "$run" && ../../build/timeprobe/timeprobe) || status=$?
echo "timeprobe ended with status $status; its files are in $run"
exit "$status"

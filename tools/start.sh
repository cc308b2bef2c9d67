#!/usr/bin/env bash
# Builds timeprobe and starts it in ./run, where it writes its fifteen files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target timeprobe
mkdir -p run
cd run && exec ../build/timeprobe/timeprobe

#!/usr/bin/env bash
# Installs, on Debian 12, what the build, the tests, the benchmarks and the package check
# need and the machine lacks. Only Debian's own packages; nothing else is downloaded.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang pkg-config            # the builds
  clang-tidy                                        # the linter (tidy_check)
  libclang-rt-14-dev                                # libFuzzer, for the fuzz targets
  libgtest-dev libvterm-dev librsvg2-bin libpng-dev # the tests
  libxml2-utils chromium poppler-utils              # the report's page, parsed, drawn and printed
  libbenchmark-dev libncurses-dev                   # the benchmarks
  scdoc man-db groff-base                           # the manual pages, built and rendered
  dpkg-dev file lintian                             # the Debian package, built and checked
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"

#!/usr/bin/env bash
# Installs, on Debian 12, the Debian packages a step needs and the machine lacks; nothing
# else is downloaded.
#   tools/install-deps.sh build   what building the three programs and their manual pages,
#                                 and running and reading them, needs (tools/start.sh)
#   tools/install-deps.sh test    that and what the tests, the linter, the benchmarks, the
#                                 fuzz check and the package check need (tools/test.sh)
set -euo pipefail
build_packages=(
  cmake ninja-build g++                             # the build
  scdoc man-db groff-base                           # the manual pages, built and read
)
test_packages=(
  clang pkg-config                                  # the clang builds; the tests' libraries
  clang-tidy                                        # the linter (tidy_check)
  libclang-rt-14-dev                                # libFuzzer, for the fuzz targets
  libgtest-dev libvterm-dev librsvg2-bin libpng-dev # the tests
  libxml2-utils chromium poppler-utils              # the report's page, parsed, drawn and printed
  libbenchmark-dev libncurses-dev                   # the benchmarks
  dpkg-dev file lintian                             # the Debian package, built and checked
  systemd                                           # systemd-analyze, for the package's unit
)
case "${1:-}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac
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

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
# The engine the metrics are tested against and the JSON's schema check, without what
# the packages only recommend: tests only.
test_servers=(prometheus prometheus-node-exporter python3 python3-jsonschema)
case "${1:-}" in
  build) packages=("${build_packages[@]}"); servers=() ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}"); servers=("${test_servers[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_servers < <(missing_of "${servers[@]+"${servers[@]}"}")
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_servers[@]} -gt 0 ]; then
  $sudo apt-get update -q
fi
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -q "${missing[@]}"
[ ${#missing_servers[@]} -eq 0 ] ||
  $sudo apt-get install -y -q --no-install-recommends "${missing_servers[@]}"

[ "$1" = test ] || exit 0

# The packages start their daemons where a service manager runs (and not where
# policy-rc.d or a container forbids it). The tests start their own on free ports, so
# the packaged ones are stopped: by the service manager when it runs, else each
# process listening on a packaged default port (9090, 9100) that is one of theirs, by
# its id.
if [ -d /run/systemd/system ] && command -v systemctl > /dev/null; then
  $sudo systemctl stop prometheus.service prometheus-node-exporter.service 2> /dev/null || true
fi
for port in 9090 9100; do
  hex=$(printf '%04X' "$port")
  for inode in $(awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" { print $10 }' \
                   /proc/net/tcp /proc/net/tcp6 2> /dev/null); do
    for fd in /proc/[0-9]*/fd/*; do
      [ "$(readlink "$fd" 2> /dev/null)" = "socket:[$inode]" ] || continue
      pid=${fd#/proc/}; pid=${pid%%/*}
      case "$(readlink "/proc/$pid/exe" 2> /dev/null)" in
        /usr/bin/prometheus | /usr/bin/prometheus-node-exporter) $sudo kill "$pid" ;;
      esac
    done
  done
done
exit 0

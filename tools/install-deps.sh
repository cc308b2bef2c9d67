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
# The engine the metrics are tested against and the JSON's schema check, without what
# the packages only recommend.
servers=(prometheus prometheus-node-exporter python3 python3-jsonschema)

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
mapfile -t missing_servers < <(missing_of "${servers[@]}")
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_servers[@]} -gt 0 ]; then
  $sudo apt-get update -q
fi
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -q "${missing[@]}"
[ ${#missing_servers[@]} -eq 0 ] ||
  $sudo apt-get install -y -q --no-install-recommends "${missing_servers[@]}"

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

#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks it with lintian (any error or
# warning fails; the info tags are shown), installs it with dpkg, checks the hardening of
# the installed programs, runs them, verifies the installed systemd unit with
# systemd-analyze and removes the package again, leaving the machine as it was. Needs
# root, or sudo.
# Usage: tools/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

rm -rf "$build/package"
# cpack gathers the package's folders with the modes the umask gives them; Debian's own
# package builds run with this one.
umask 022
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package"
debs=("$build"/package/timeprobe_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb --info "$deb"

echo "lintian $deb"
lintian --fail-on error,warning --display-info "$deb"

version=$(dpkg-deb --field "$deb" Version)
work=$(mktemp -d)
removed=false
remove() { $removed || $sudo dpkg --purge timeprobe; removed=true; }
trap 'remove; rm -rf "$work"' EXIT
$sudo dpkg -i "$deb"

# The installed programs, from the path as a user finds them, in an empty folder that
# must stay empty. Standard input is /dev/null: a run that started by mistake ends there.
answer=$(cd "$work" && timeprobe --version </dev/null)
[ "$answer" = "timeprobe $version" ] || { echo "installed timeprobe --version: '$answer'" >&2; exit 1; }
help=$(cd "$work" && irqmask --help </dev/null)
[[ $help == "Usage: irqmask "* ]] || { echo "installed irqmask --help: '$help'" >&2; exit 1; }
viewer=$(cd "$work" && timeprobe-view --version </dev/null)
[ "$viewer" = "timeprobe-view $version" ] || { echo "installed timeprobe-view --version: '$viewer'" >&2; exit 1; }
[ -z "$(ls -A "$work")" ] || { echo "the programs left files in $work" >&2; exit 1; }
[ "$(command -v timeprobe)" = /usr/bin/timeprobe ] || { echo "timeprobe not in /usr/bin" >&2; exit 1; }
sh "$(dirname "$0")/../packaging/check_hardening.sh" /usr/bin/timeprobe /usr/bin/irqmask /usr/bin/timeprobe-view
man -w timeprobe | grep -qx /usr/share/man/man1/timeprobe.1.gz
man -w irqmask | grep -qx /usr/share/man/man1/irqmask.1.gz
man -w timeprobe-view | grep -qx /usr/share/man/man1/timeprobe-view.1.gz
# The service's template unit as installed, against the installed programs it names;
# verify exits 0 on an unknown key or section, so any line it prints fails the check.
unit=/usr/lib/systemd/system/timeprobe@.service
[ -f "$unit" ] || { echo "$unit not installed" >&2; exit 1; }
verified=$(systemd-analyze verify --man=no "$unit" 2>&1) || { echo "$verified" >&2; exit 1; }
[ -z "$verified" ] || { echo "systemd-analyze verify $unit: $verified" >&2; exit 1; }
echo "installed: timeprobe --version says '$answer'; irqmask --help, timeprobe-view --version, the three programs' hardening, the three manual pages and the verified unit found"

remove
if dpkg-query -W -f='${Status}' timeprobe 2>/dev/null | grep -q 'install ok installed' ||
    [ -e /usr/bin/timeprobe ] || [ -e /usr/bin/irqmask ] || [ -e /usr/bin/timeprobe-view ] ||
    [ -e /usr/share/doc/timeprobe ] || [ -e /usr/share/lintian/overrides/timeprobe ] ||
    [ -e "$unit" ]; then
  echo "the package did not remove cleanly" >&2
  exit 1
fi
echo "package $deb: built, lintian clean of errors and warnings, installed, run and removed"

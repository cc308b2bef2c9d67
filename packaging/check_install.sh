#!/bin/sh
# Installs a build into a temporary DESTDIR under a prefix of its own and checks that
# exactly the expected files arrive there, with the right modes, and that each installed
# PROGRAM answers --version with its name and this build's version without leaving a
# file behind.
# Usage: check_install.sh BUILD_DIR VERSION "pages=MAN PAGE..." PROGRAM...
set -eu
build=$1 version=$2 man_pages=${3#pages=}
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/timeprobe-install-check
dest=$work/dest

DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >/dev/null

expected=$(for program in "$@"; do echo "$prefix/bin/$program 755"; done)
expected="$expected
$prefix/share/doc/timeprobe/README.md 644
$prefix/share/doc/timeprobe/changelog.gz 644
$prefix/share/doc/timeprobe/copyright 644
$prefix/share/doc/timeprobe/docs/report.png 644
$prefix/lib/systemd/system/timeprobe@.service 644"
for page in $man_pages; do
  expected="$expected
$prefix/share/man/man1/$page.1.gz 644"
done
expected=$(printf '%s\n' "$expected" | sort)
actual=$(cd "$dest" && find . -type f -printf '/%P %m\n' | sort)
if [ "$actual" != "$expected" ]; then
  echo "installed files differ from the expected ones" >&2
  printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
  exit 1
fi
dirs=$(cd "$dest" && find . -type d ! -perm 755 -printf '/%P %m\n')
[ -z "$dirs" ] || { echo "folders not 0755: $dirs" >&2; exit 1; }

mkdir "$work/cwd"
for program in "$@"; do
  answer=$(cd "$work/cwd" && "$dest$prefix/bin/$program" --version </dev/null)
  [ "$answer" = "$program $version" ] || { echo "$program --version: '$answer'" >&2; exit 1; }
done
[ -z "$(ls -A "$work/cwd")" ] || { echo "--version left files behind" >&2; exit 1; }
echo "install into DESTDIR=$dest with prefix $prefix: all files in place"

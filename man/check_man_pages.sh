#!/bin/sh
# Renders each built manual page as man-db does for a user and as lintian checks it:
# any message from groff or man fails, and so does a page that lacks one of the sections
# the pages promise, a timeprobe page that leaves out one of the run's fifteen files, or
# a page whose version was not filled in.
# Usage: check_man_pages.sh BUILD_DIR PAGE...
set -eu
dir=$1
shift
failed=0
fail() { echo "$1: $2" >&2; failed=1; }

for page in "$@"; do
  file=$dir/$page.1.gz
  [ -f "$file" ] || { fail "$page" "not built"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null) || fail "$page" "man failed"
  [ -z "$warnings" ] || fail "$page" "warnings: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | col -b)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
    printf '%s\n' "$text" | grep -qx "$section" || fail "$page" "no section $section"
  done
  printf '%s\n' "$text" | grep -q '@PROJECT_VERSION@' && fail "$page" "version not filled in"
  printf '%s\n' "$text" | tail -n 1 | grep -q "timeprobe [0-9]" || fail "$page" "no version in the footer"
done

if [ -f "$dir/timeprobe.1.gz" ]; then
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$dir/timeprobe.1.gz" 2>/dev/null | col -b)
  for name in Inputval.lst BlackEvn.lst BlueEvn.lst RedEvn.lst GreenEvn.lst WhiteEvn.lst \
      bcounter.lst tdatheap.da0 tdatheap.da1 tdatheap.da2 tdatheap.da3 tdatheap.da4 \
      tdatheap.da5 tdatheap.da6 tdatmxdh.dat; do
    printf '%s\n' "$text" | grep -qF "$name" || fail timeprobe "file $name not described"
  done
fi
[ "$failed" -eq 0 ] && echo "manual pages render cleanly"
exit "$failed"

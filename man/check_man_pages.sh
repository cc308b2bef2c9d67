#!/bin/sh
# Renders each built manual page once, as man-db does for a user, with groff's warnings
# on as lintian asks for them: any message from man, tbl or groff fails, and so does a
# page that lacks one of the sections the pages promise, a timeprobe page that leaves out
# one of the run's fifteen files, or a page whose version was not filled in. lintian
# renders without tbl; with it, the same undefined names are reported, at the same
# lines, and the tables come out as the user reads them.
# Usage: check_man_pages.sh BUILD_DIR PAGE...
set -eu
dir=$1
shift
failed=0
fail() { echo "$1: $2" >&2; failed=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for page in "$@"; do
  file=$dir/$page.1.gz
  [ -f "$file" ] || { fail "$page" "not built"; continue; }
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" \
    >"$work/rendered" 2>"$work/warnings" || fail "$page" "man failed"
  [ ! -s "$work/warnings" ] || fail "$page" "warnings: $(cat "$work/warnings")"
  text=$(col -b <"$work/rendered")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
    printf '%s\n' "$text" | grep -qx "$section" || fail "$page" "no section $section"
  done
  printf '%s\n' "$text" | grep -q '@PROJECT_VERSION@' && fail "$page" "version not filled in"
  printf '%s\n' "$text" | tail -n 1 | grep -q "timeprobe [0-9]" || fail "$page" "no version in the footer"
  [ "$page" = timeprobe ] || continue
  for name in Inputval.lst BlackEvn.lst BlueEvn.lst RedEvn.lst GreenEvn.lst WhiteEvn.lst \
      bcounter.lst tdatheap.da0 tdatheap.da1 tdatheap.da2 tdatheap.da3 tdatheap.da4 \
      tdatheap.da5 tdatheap.da6 tdatmxdh.dat; do
    printf '%s\n' "$text" | grep -qF "$name" || fail timeprobe "file $name not described"
  done
done

[ "$failed" -eq 0 ] && echo "manual pages render cleanly"
exit "$failed"

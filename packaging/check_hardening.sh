#!/bin/sh
# Checks that each PROGRAM carries the hardening of cmake/hardening.cmake, read from the
# ELF file itself with readelf: a position-independent executable, read-only relocations
# bound at start-up (RELRO with BIND_NOW), the stack protector's failure call and at least
# one fortified C library call (a __*_chk function other than that one). Names every
# missing feature of every program, then fails if any was missing.
# Usage: check_hardening.sh PROGRAM...
set -eu
failed=0
missing() {
  echo "$1: not hardened: $2" >&2
  failed=1 complete=0
}
for program in "$@"; do
  complete=1
  header=$(readelf --file-header --wide "$program")
  dynamic=$(readelf --dynamic --wide "$program")
  segments=$(readelf --program-headers --wide "$program")
  imports=$(readelf --dyn-syms --wide "$program" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')

  printf '%s\n' "$header" | grep -Eq 'Type: +DYN' &&
    printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS_1\).* PIE' || missing "$program" "no PIE"
  printf '%s\n' "$segments" | grep -q 'GNU_RELRO' || missing "$program" "no RELRO segment"
  printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS\).* BIND_NOW|\(BIND_NOW\)' ||
    missing "$program" "no BIND_NOW"
  printf '%s\n' "$imports" | grep -qx '__stack_chk_fail' || missing "$program" "no stack protector"
  printf '%s\n' "$imports" | grep -v -x '__stack_chk_fail' | grep -Eq '^__[a-z0-9_]+_chk$' ||
    missing "$program" "no fortified C library call"
  [ "$complete" -eq 0 ] || echo "$program: PIE, RELRO, BIND_NOW, stack protector, fortified calls"
done
exit "$failed"

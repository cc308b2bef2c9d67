#!/bin/sh
# The compiler's launcher: runs one compile command and passes on what the compiler says
# with every staged file (ROOTS/ROOT/PATH, a link to the project's PATH) named as the
# project's own file, so that an editor's jump to a message opens the file one edits.
# Files that are no links (the layer probes, which exist only in a root) keep their
# names. The command's status is the launcher's.
# usage: real_source_paths.sh ROOTS SOURCE_FOLDER COMMAND...
roots=$1
source=$2
shift 2
said=$(mktemp) || exit 70
"$@" 2>"$said"
status=$?
script=
for staged in $(grep -o "$roots/[A-Za-z0-9_-]*/[^] :'\"()]*" "$said" | sort -u); do
  if [ -L "$staged" ]; then
    script="${script}s|$staged|$source/${staged#"$roots"/*/}|g;"
  fi
done
if [ -n "$script" ]; then
  sed "$script" "$said" >&2
else
  cat "$said" >&2
fi
rm -f "$said"
exit "$status"

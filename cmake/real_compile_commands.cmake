# The compile commands with each staged source (a link in an include root) named as the
# project's own file, in its "file" entry and in its command, so that an editor finds the
# command of the file it opens; the include roots stay the include path, so every other
# header is found as the build finds it. Sources that are no links (the layer probes)
# keep their names. Rewritten in place, each time CMake has written the file afresh.
# cmake -DDATABASE=<compile_commands.json> -DSTAMP=<file> -P real_compile_commands.cmake
file(READ ${DATABASE} text)
string(JSON count LENGTH "${text}")
set(staged_files "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON source GET "${text}" ${index} file)
    if(IS_SYMLINK "${source}")
      list(APPEND staged_files "${source}")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES staged_files)
# A staged path ends in the file's own name, so it is never a prefix of another one; the
# rest of an entry (the include folders, the object file) does not spell it.
foreach(staged IN LISTS staged_files)
  file(REAL_PATH "${staged}" real)
  string(REPLACE "\"${staged}\"" "\"${real}\"" text "${text}")
  string(REPLACE " ${staged}\"" " ${real}\"" text "${text}")
endforeach()
file(WRITE ${DATABASE} "${text}")
file(TOUCH ${STAMP})

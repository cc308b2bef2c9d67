# The README's tables of exit statuses and its list of the run's files are the ones the
# build renders from docs/ for the help texts and the manual pages: each between its two
# marks, byte for byte.
# cmake -DREADME=<README.md> -DGENERATED=<folder of the rendered tables> -P readme_tables.cmake
file(READ ${README} readme)
foreach(program timeprobe irqmask timeprobe-view)
  set(begin "<!-- exit statuses of ${program}: from docs/exit-status/${program}.txt, as the manual page and --help -->\n")
  set(end "<!-- end of the exit statuses of ${program} -->")
  string(FIND "${readme}" "${begin}" first)
  string(FIND "${readme}" "${end}" last)
  if(first EQUAL -1 OR last EQUAL -1)
    message(FATAL_ERROR "README.md has no marked table of the exit statuses of ${program}")
  endif()
  string(LENGTH "${begin}" begin_length)
  math(EXPR start "${first} + ${begin_length}")
  math(EXPR length "${last} - ${start}")
  string(SUBSTRING "${readme}" ${start} ${length} table)
  file(READ ${GENERATED}/exit-status-${program}.md rendered)
  if(NOT table STREQUAL rendered)
    message(FATAL_ERROR "README.md's exit statuses of ${program} differ from "
                        "docs/exit-status/${program}.txt's:\n${table}\nrendered:\n${rendered}")
  endif()
endforeach()

# The order a start makes the run's files in, inside one paragraph.
set(begin "<!-- run files: from docs/run-files.txt -->")
string(FIND "${readme}" "${begin}" first)
string(FIND "${readme}" "<!-- end of the run files -->" last)
if(first EQUAL -1 OR last EQUAL -1)
  message(FATAL_ERROR "README.md has no marked list of the run's files")
endif()
string(LENGTH "${begin}" begin_length)
math(EXPR start "${first} + ${begin_length}")
math(EXPR length "${last} - ${start}")
string(SUBSTRING "${readme}" ${start} ${length} list)
file(READ ${GENERATED}/run-files.md rendered)
if(NOT list STREQUAL rendered)
  message(FATAL_ERROR "README.md's run files differ from docs/run-files.txt's:\n${list}\n"
                      "rendered:\n${rendered}")
endif()

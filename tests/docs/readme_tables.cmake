# The README's tables of exit statuses and its list of the run's files are the ones the
# build renders from docs/ for the help texts and the manual pages: each between its two
# marks, byte for byte.
# cmake -DREADME=<README.md> -DGENERATED=<folder of the rendered tables> -P readme_tables.cmake
file(READ ${README} readme)

# Fails unless the README's text between `begin` and `end` is the file `rendered`.
function(expect_marked_block begin end rendered what)
  string(FIND "${readme}" "${begin}" first)
  string(FIND "${readme}" "${end}" last)
  if(first EQUAL -1 OR last EQUAL -1)
    message(FATAL_ERROR "README.md has no marked ${what}")
  endif()
  string(LENGTH "${begin}" begin_length)
  math(EXPR start "${first} + ${begin_length}")
  math(EXPR length "${last} - ${start}")
  string(SUBSTRING "${readme}" ${start} ${length} block)
  file(READ ${rendered} expected)
  if(NOT block STREQUAL expected)
    message(FATAL_ERROR "README.md's ${what} differs from its source in docs/:\n${block}\n"
                        "rendered:\n${expected}")
  endif()
endfunction()

foreach(program timeprobe irqmask timeprobe-view)
  expect_marked_block(
    "<!-- exit statuses of ${program}: from docs/exit-status/${program}.txt, as the manual page and --help -->\n"
    "<!-- end of the exit statuses of ${program} -->"
    ${GENERATED}/exit-status-${program}.md "table of the exit statuses of ${program}")
endforeach()

# The order a start makes the run's files in, inside one paragraph.
expect_marked_block("<!-- run files: from docs/run-files.txt -->" "<!-- end of the run files -->"
                    ${GENERATED}/run-files.md "list of the run's files")

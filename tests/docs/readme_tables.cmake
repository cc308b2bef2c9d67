# The README's tables of exit statuses and of keys and its list of the run's files are
# the ones the build renders from docs/ for the help texts and the manual pages: each
# between its two marks, byte for byte. The README names the pause after every pass, and
# the bounds of a regular gap, where it needs them; each figure of them is the code's.
# cmake -DREADME=<README.md> -DGENERATED=<folder of the rendered tables>
#       -DSAMPLE_PAUSE_MS=<ms> -DSAMPLE_PAUSE_SECONDS=<s.sss>
#       -DSHORTEST_REGULAR_GAP_SECONDS=<s.sss> -DLONGEST_REGULAR_GAP_SECONDS=<s.sss>
#       -P readme_tables.cmake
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

foreach(program timeprobe irqmask timeprobe-view)
  set(shown "as the manual page and --help")
  if(program STREQUAL "timeprobe-view")
    set(shown "as the manual page")
  endif()
  expect_marked_block(
    "<!-- keys of ${program}: from docs/keys/${program}.txt, ${shown} -->\n"
    "<!-- end of the keys of ${program} -->"
    ${GENERATED}/keys-${program}.md "table of the keys of ${program}")
endforeach()

# The order a start makes the run's files in, inside one paragraph.
expect_marked_block("<!-- run files: from docs/run-files.txt -->" "<!-- end of the run files -->"
                    ${GENERATED}/run-files.md "list of the run's files")

# Every figure given in seconds to the millisecond is the pause or a bound of a regular
# gap (no other time is), and the base of the record's "Delay / Speed value" is the
# pause in milliseconds.
function(expect_every figure_regex what)
  set(expected ${ARGN})
  string(REGEX MATCHALL "${figure_regex}" figures "${readme}")
  if(NOT figures)
    message(FATAL_ERROR "README.md names no ${what}")
  endif()
  foreach(figure IN LISTS figures)
    list(FIND expected "${figure}" known)
    if(known EQUAL -1)
      message(FATAL_ERROR "README.md gives the ${what} as \"${figure}\", not one of ${expected}")
    endif()
  endforeach()
endfunction()

expect_every("[0-9]+[.][0-9][0-9][0-9] s" "pause after a pass or a bound of a regular gap"
             "${SAMPLE_PAUSE_SECONDS} s" "${SHORTEST_REGULAR_GAP_SECONDS} s"
             "${LONGEST_REGULAR_GAP_SECONDS} s")
expect_every("Delay / Speed value: [0-9]+-C" "base of the delay field"
             "Delay / Speed value: ${SAMPLE_PAUSE_MS}-C")

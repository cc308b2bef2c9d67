# Facts the help texts, the manual pages and the README share, written once in docs/ and
# rendered here at configure time: a program's exit statuses (docs/exit-status/NAME.txt),
# its keys (docs/keys/NAME.txt) and the list of the run's files (docs/run-files.txt);
# and one fact written once in the code, the pause after every pass (sample_pause_ms),
# which the texts name in seconds. The help pieces go into one generated header of C
# string macros, so that a help text stays one constant; the manual pieces into
# variables that the pages' configure_file fills in; the README's tables into files that
# a test compares with the README.
set(doc_texts_dir ${CMAKE_BINARY_DIR}/generated/doc_texts)

# CMake lists split on ';' and treat '[' ']' specially, and the texts hold all three: they
# travel as stand-ins and are put back only when a text is written out.
function(doc_lines out path)
  file(READ ${path} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(doc_restore out text)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<close>" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fills words into lines of at most `width` columns, each ended by a newline.
function(doc_wrap out text width)
  string(REPLACE " " ";" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    if(line STREQUAL "")
      set(candidate "${word}")
    else()
      set(candidate "${line} ${word}")
    endif()
    doc_restore(plain "${candidate}")
    string(LENGTH "${plain}" length)
    if(length GREATER width AND NOT line STREQUAL "")
      string(APPEND result "${line}\n")
      set(line "${word}")
    else()
      set(line "${candidate}")
    endif()
  endforeach()
  string(APPEND result "${line}\n")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The text as a C string literal, one literal per line so that the header reads as the
# help prints.
function(doc_c_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\\n\" \\\n    \"" text "${text}")
  set(${out} "    \"${text}\\n\"" PARENT_SCOPE)
endfunction()

# scdoc's inline marks as the README's: *bold* and _underlined_ become code.
function(doc_markdown out text)
  string(REGEX REPLACE "\\*([^*]+)\\*" "`\\1`" text "${text}")
  string(REGEX REPLACE "(^|[ (])_([^_]+)_" "\\1`\\2`" text "${text}")
  string(REPLACE "|" "\\|" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# render_doc_list(<list> <entry> <lead> <columns> <macro>): reads docs/<list>.txt, whose
# entries each open with an "<entry> LABEL" line, followed by "help" phrases and "man"
# lines. Sets <macro>_MAN (each label with its man lines: the scdoc list for the page) in
# the caller, and <macro>_HEADER, the help paragraph (<lead> and the help phrases joined
# by "; ", wrapped at help-width columns) as the macro <macro>_HELP, or nothing when the
# list has no help phrase; writes the README's table (the header row <columns>, one row
# per entry) to <list>.md with the list's '/' as '-'.
function(render_doc_list list entry lead columns macro)
  set(path ${PROJECT_SOURCE_DIR}/docs/${list}.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  doc_lines(lines ${path})
  set(width 79)
  set(phrases "")
  set(man "")
  string(REGEX REPLACE "[^|]" "" bars "${columns}")
  string(REPLACE "|" "---|" rule "${bars}")
  set(table "| ${columns} |\n|---|${rule}\n")
  set(label "")
  set(body "")
  # A sentinel entry line ends the last entry as the others are ended.
  list(APPEND lines "${entry}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^help-width ([0-9]+)$")
      set(width ${CMAKE_MATCH_1})
    elseif(line MATCHES "^${entry}( (.*))?$")
      set(next "${CMAKE_MATCH_2}")
      if(NOT label STREQUAL "")
        string(APPEND man "${label}\n${body}\n")
        string(REGEX REPLACE "\n\t" " " row "${body}")
        string(REGEX REPLACE "^\t|\n$" "" row "${row}")
        doc_markdown(row "${row}")
        doc_markdown(row_label "${label}")
        string(APPEND table "| ${row_label} | ${row} |\n")
      endif()
      set(label "${next}")
      set(body "")
    elseif(line MATCHES "^help (.*)$")
      if(phrases STREQUAL "")
        set(phrases "${lead} ${CMAKE_MATCH_1}")
      else()
        string(APPEND phrases "<semicolon> ${CMAKE_MATCH_1}")
      endif()
    elseif(line MATCHES "^man (.*)$")
      string(APPEND body "\t${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n+$" "" man "${man}")
  doc_restore(man "${man}")
  set(${macro}_MAN "${man}" PARENT_SCOPE)
  set(${macro}_HEADER "" PARENT_SCOPE)
  if(NOT phrases STREQUAL "")
    doc_wrap(help "${phrases}." ${width})
    doc_restore(help "${help}")
    doc_c_literal(literal "${help}")
    set(${macro}_HEADER "#define ${macro}_HELP \\\n${literal}\n" PARENT_SCOPE)
  endif()
  doc_restore(table "${table}")
  string(REPLACE "/" "-" md "${list}")
  file(CONFIGURE OUTPUT ${doc_texts_dir}/${md}.md CONTENT "${table}" @ONLY)
endfunction()

# "a, b and c" when `last` is " and ", "a, b, c" when it is ", ".
function(doc_join out last)
  set(items ${ARGN})
  list(LENGTH items count)
  if(count LESS 2)
    set(${out} "${items}" PARENT_SCOPE)
    return()
  endif()
  list(POP_BACK items final)
  list(JOIN items ", " text)
  set(${out} "${text}${last}${final}" PARENT_SCOPE)
endfunction()

# Three or more names that differ only in a last digit counting up, as "first to last".
function(doc_ranges out)
  set(items "")
  set(run "")
  foreach(name IN LISTS ARGN ITEMS "<end>")
    set(follows FALSE)
    list(LENGTH run length)
    if(length GREATER 0)
      list(GET run -1 previous)
      if(previous MATCHES "^(.*)([0-9])$")
        set(stem "${CMAKE_MATCH_1}")
        math(EXPR digit "${CMAKE_MATCH_2} + 1")
        if(name STREQUAL "${stem}${digit}")
          set(follows TRUE)
        endif()
      endif()
    endif()
    if(follows)
      list(APPEND run "${name}")
      continue()
    endif()
    if(length GREATER 2)
      list(GET run 0 first)
      list(GET run -1 final)
      list(APPEND items "${first} to ${final}")
    elseif(length GREATER 0)
      list(APPEND items ${run})
    endif()
    set(run "${name}")
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# render_run_files(): reads docs/run-files.txt; sets RUN_FILES_MAN (the order a start
# makes them, in scdoc) and RUN_FILES_HEADER (the help paragraph as TIMEPROBE_FILES_HELP
# and every name in that order as RUN_FILES_IN_ORDER), and writes the README's list to
# run-files.md.
function(render_run_files)
  set(path ${PROJECT_SOURCE_DIR}/docs/run-files.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  doc_lines(lines ${path})
  set(width 79)
  set(kinds bytes text dialogue)
  foreach(kind IN LISTS kinds)
    set(${kind} "")
  endforeach()
  foreach(line IN LISTS lines)
    if(line MATCHES "^help-width ([0-9]+)$")
      set(width ${CMAKE_MATCH_1})
    elseif(line MATCHES "^help (.*)$")
      set(lead "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^help-end (.*)$")
      set(tail "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^(bytes|text|dialogue) (.+)$")
      list(APPEND ${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  doc_join(text_names " and " ${dialogue} ${text})
  doc_ranges(byte_items ${bytes})
  doc_join(byte_names " and " ${byte_items})
  doc_wrap(help "${lead} ${text_names} (text, CR LF)<semicolon> ${byte_names} (bytes). ${tail}"
           ${width})
  doc_restore(help "${help}")
  doc_c_literal(literal "${help}")
  doc_ranges(made ${bytes} ${text})
  list(TRANSFORM made REPLACE "([^ ]+\\.[^ ]+)" "_\\1_" OUTPUT_VARIABLE man_items)
  doc_join(man_made ", " ${man_items})
  list(TRANSFORM made REPLACE "([^ ]+\\.[^ ]+)" "`\\1`" OUTPUT_VARIABLE readme_items)
  doc_join(readme_made ", " ${readme_items})
  set(RUN_FILES_MAN "${man_made}" PARENT_SCOPE)
  set(names ${bytes} ${text} ${dialogue})
  list(TRANSFORM names REPLACE "^(.+)$" "\"\\1\"")
  list(JOIN names ", " quoted)
  set(RUN_FILES_HEADER
      "#define TIMEPROBE_FILES_HELP \\\n${literal}\n\n#define RUN_FILES_IN_ORDER ${quoted}\n"
      PARENT_SCOPE)
  file(CONFIGURE OUTPUT ${doc_texts_dir}/run-files.md CONTENT "${readme_made}" @ONLY)
endfunction()

# "S.mmm", the milliseconds `ms` as seconds with three decimals.
function(doc_seconds out ms)
  math(EXPR whole "${ms} / 1000")
  math(EXPR thousandths "${ms} % 1000 + 1000")
  string(SUBSTRING ${thousandths} 1 3 thousandths)
  set(${out} "${whole}.${thousandths}" PARENT_SCOPE)
endfunction()

# doc_constant(<out> <path> <regex>): the number the one line of the source `path` that
# matches `regex` (a whole line, one group) sets; file(STRINGS) keeps a ';' as "\;" and
# the number may be written with digit separators.
function(doc_constant out path regex)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(STRINGS ${path} lines REGEX "${regex}")
  if(NOT lines MATCHES "^${regex}\\\\;$")
    message(FATAL_ERROR "${path} has no single line that matches ${regex}")
  endif()
  string(REPLACE "'" "" number "${CMAKE_MATCH_1}")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

# render_sample_pause(): reads sample_pause_ms from the model's one line that sets it, and
# the bounds of a regular gap from the viewer's, and sets SAMPLE_PAUSE_MS,
# SAMPLE_PAUSE_SECONDS (the pause as the texts name it: seconds with three decimals),
# SHORTEST_REGULAR_GAP_SECONDS and LONGEST_REGULAR_GAP_SECONDS (the same for the bounds)
# and SAMPLE_PAUSE_HEADER (the texts of the pause and the shortest gap as C string macros).
function(render_sample_pause)
  doc_constant(ms ${PROJECT_SOURCE_DIR}/run_format/model/run_values.h
               "inline constexpr uint16_t sample_pause_ms = ([0-9]+)")
  set(bounds ${PROJECT_SOURCE_DIR}/viewer/pass_timing.h)
  doc_constant(rounding ${bounds}
               "inline constexpr int64_t shortest_regular_gap_ms = sample_pause_ms - ([0-9]+)")
  doc_constant(delay ${bounds} "inline constexpr int64_t latest_regular_delay_ms = ([0-9']+)")
  doc_seconds(seconds ${ms})
  math(EXPR shortest "${ms} - ${rounding}")
  math(EXPR longest "${ms} + ${delay}")
  doc_seconds(shortest ${shortest})
  doc_seconds(longest ${longest})
  set(SAMPLE_PAUSE_MS ${ms} PARENT_SCOPE)
  set(SAMPLE_PAUSE_SECONDS "${seconds}" PARENT_SCOPE)
  set(SHORTEST_REGULAR_GAP_SECONDS "${shortest}" PARENT_SCOPE)
  set(LONGEST_REGULAR_GAP_SECONDS "${longest}" PARENT_SCOPE)
  set(SAMPLE_PAUSE_HEADER "#define SAMPLE_PAUSE_SECONDS \"${seconds}\"
#define SHORTEST_REGULAR_GAP_SECONDS \"${shortest}\"\n" PARENT_SCOPE)
endfunction()

render_sample_pause()
render_run_files()
render_doc_list(exit-status/timeprobe status "Exit status:" "status | when" TIMEPROBE_EXIT_STATUS)
render_doc_list(exit-status/irqmask status "Exit status:" "status | when" IRQMASK_EXIT_STATUS)
render_doc_list(exit-status/timeprobe-view status "Exit status:" "status | when"
                VIEWER_EXIT_STATUS)
render_doc_list(keys/timeprobe key "Keys:" "key | what it does" TIMEPROBE_KEYS)
render_doc_list(keys/irqmask key "Keys:" "key | what it does" IRQMASK_KEYS)
render_doc_list(keys/timeprobe-view key "Keys:" "key | what it does" VIEWER_KEYS)
file(CONFIGURE OUTPUT ${doc_texts_dir}/docs/help_texts.h CONTENT
"#pragma once
// Generated by cmake/doc_texts.cmake from the files in docs/ and from sample_pause_ms:
// edit those, not this.

${SAMPLE_PAUSE_HEADER}
${RUN_FILES_HEADER}
${TIMEPROBE_EXIT_STATUS_HEADER}
${IRQMASK_EXIT_STATUS_HEADER}
${VIEWER_EXIT_STATUS_HEADER}
${TIMEPROBE_KEYS_HEADER}
${IRQMASK_KEYS_HEADER}
${VIEWER_KEYS_HEADER}" @ONLY)
add_library(doc_texts INTERFACE)
target_include_directories(doc_texts INTERFACE ${doc_texts_dir})

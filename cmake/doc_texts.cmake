# Facts the help texts, the manual pages and the README share, written once in docs/ and
# rendered here at configure time: a program's exit statuses (docs/exit-status/NAME.txt)
# and the list of the run's files (docs/run-files.txt). The help pieces go into one
# generated header of C string macros, so that a help text stays one constant; the
# manual pieces into variables that the pages' configure_file fills in; the README's
# tables into files that a test compares with the README.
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

# render_exit_statuses(<program> <macro>): reads docs/exit-status/<program>.txt; sets
# <macro>_MAN (the scdoc list for the page) in the caller, the help paragraph as the
# macro <macro>_HELP in the generated header's text <macro>_HEADER, and writes the
# README's table to exit-status-<program>.md.
function(render_exit_statuses program macro)
  set(path ${PROJECT_SOURCE_DIR}/docs/exit-status/${program}.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  doc_lines(lines ${path})
  set(width 79)
  set(phrases "")
  set(man "")
  set(table "| status | when |\n|---|---|\n")
  set(label "")
  set(body "")
  # A sentinel status line ends the last entry as the others are ended.
  list(APPEND lines "status")
  foreach(line IN LISTS lines)
    if(line MATCHES "^help-width ([0-9]+)$")
      set(width ${CMAKE_MATCH_1})
    elseif(line MATCHES "^status ?(.*)$")
      set(next "${CMAKE_MATCH_1}")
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
        set(phrases "Exit status: ${CMAKE_MATCH_1}")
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
  doc_wrap(help "${phrases}." ${width})
  doc_restore(help "${help}")
  doc_c_literal(literal "${help}")
  set(${macro}_HEADER "#define ${macro}_HELP \\\n${literal}\n" PARENT_SCOPE)
  doc_restore(table "${table}")
  file(CONFIGURE OUTPUT ${doc_texts_dir}/exit-status-${program}.md CONTENT "${table}" @ONLY)
endfunction()

render_exit_statuses(timeprobe TIMEPROBE_EXIT_STATUS)
render_exit_statuses(irqmask IRQMASK_EXIT_STATUS)
render_exit_statuses(timeprobe-view VIEWER_EXIT_STATUS)
file(CONFIGURE OUTPUT ${doc_texts_dir}/docs/help_texts.h CONTENT
"#pragma once
// Generated by cmake/doc_texts.cmake from the files in docs/: edit those, not this.

${TIMEPROBE_EXIT_STATUS_HEADER}
${IRQMASK_EXIT_STATUS_HEADER}
${VIEWER_EXIT_STATUS_HEADER}" @ONLY)
add_library(doc_texts INTERFACE)
target_include_directories(doc_texts INTERFACE ${doc_texts_dir})

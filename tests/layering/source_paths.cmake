# The build compiles every source from its include root, but what tools are shown names
# the project's own files: the program's debug information (its compile units and the
# folders of its line table), the compile commands an editor reads, and the compiler's
# messages through the build's launcher (here its -H list of the headers it opened).
# cmake -DPROGRAM=<a program built with -g> -DDATABASE=<compile_commands.json>
#       -DROOTS=<include roots folder> -DSOURCE=<project folder> -DCOMPILER=<c++>
#       -DLAUNCHER=<cmake/real_source_paths.sh> -P source_paths.cmake

# Fails unless `path` is a file of the project, outside the build's roots.
function(expect_project_file path what)
  string(FIND "${path}" "${ROOTS}/" in_roots)
  string(FIND "${path}" "${SOURCE}/" in_source)
  if(NOT in_roots EQUAL -1 OR NOT in_source EQUAL 0 OR NOT EXISTS "${path}"
     OR IS_SYMLINK "${path}")
    message(FATAL_ERROR "${what} names ${path}, not a file of the project")
  endif()
endfunction()

execute_process(COMMAND readelf --debug-dump=info ${PROGRAM} OUTPUT_VARIABLE info
                RESULT_VARIABLE status)
string(REGEX MATCHALL "DW_AT_name[^\n]*: /[^\n]*[.]cpp\n" units "${info}")
list(LENGTH units unit_count)
if(NOT status EQUAL 0 OR unit_count LESS 10)
  message(FATAL_ERROR "readelf found ${unit_count} compile units in ${PROGRAM}")
endif()
foreach(unit IN LISTS units)
  string(REGEX REPLACE "^.*: (/[^\n]*)\n$" "\\1" path "${unit}")
  expect_project_file("${path}" "a compile unit of ${PROGRAM}")
endforeach()

execute_process(COMMAND readelf --debug-dump=line ${PROGRAM} OUTPUT_VARIABLE lines)
string(FIND "${lines}" "${ROOTS}/" staged)
string(FIND "${lines}" "${SOURCE}/console/base" console_base)
if(NOT staged EQUAL -1 OR console_base EQUAL -1)
  message(FATAL_ERROR "the line table of ${PROGRAM} names the include roots")
endif()

# The layer probes exist only in the build; every other entry is a project file.
file(READ ${DATABASE} database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
set(checked 0)
foreach(index RANGE ${last})
  string(JSON path GET "${database}" ${index} file)
  if(NOT path MATCHES "/(layer_)?probe_[^/]*[.]cpp$")
    expect_project_file("${path}" "compile_commands.json")
    math(EXPR checked "${checked} + 1")
  endif()
endforeach()
if(checked LESS 100)
  message(FATAL_ERROR "compile_commands.json names only ${checked} sources of the project")
endif()

set(staged_source ${ROOTS}/console_base/console/base/cp437.cpp)
execute_process(
  COMMAND sh ${LAUNCHER} ${ROOTS} ${SOURCE} ${COMPILER} -std=c++20 -H -fsyntax-only
          -I${ROOTS}/console_base ${staged_source}
  RESULT_VARIABLE status ERROR_VARIABLE said)
string(FIND "${said}" "${ROOTS}/" staged)
string(FIND "${said}" ". ${SOURCE}/console/base/cp437.h" real)
if(NOT status EQUAL 0 OR NOT staged EQUAL -1 OR real EQUAL -1)
  message(FATAL_ERROR "the compiler, through the launcher, said:\n${said}")
endif()

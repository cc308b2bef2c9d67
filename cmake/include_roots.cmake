# Every target sees only its own headers and those of what it links. An include path
# such as the project's root would show every header of the tree, and a source compiled
# where it lies would reach a sibling folder with a relative "../other/x.h" whatever the
# include path. So each target gets a root of its own in the build folder, a real folder
# tree under which its files appear one by one as links, spelt as from the project's root
# ("run_format/model/event_record.h"), and its sources are compiled from there: beside them
# lies nothing but their own folder's staged files.
set(include_roots ${CMAKE_BINARY_DIR}/include)

# The compiler reads the staged paths, but what other tools are shown names the project's
# own files, so that a debugger, an editor or a jump to a message opens the file one
# edits. Debug information and __FILE__: every root maps back to the project's folder,
# as its files are laid out the same; the roots are gathered on a target of their own as
# they are staged, and read when the build is generated, after the last of them. The
# compiler's messages: a launcher renames staged files in them (cmake/real_source_paths.sh;
# a launcher given to CMake, ccache say, still runs, inside it). The compile commands
# that editors read: rewritten once CMake has written them (cmake/real_compile_commands.cmake).
function(name_project_files)
  add_custom_target(staged_roots)
  set(roots "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:staged_roots,STAGED_ROOTS>>")
  set(to_source "/=${PROJECT_SOURCE_DIR}/")
  set(maps "-ffile-prefix-map=$<JOIN:${roots},${to_source};-ffile-prefix-map=>${to_source}")
  add_compile_options("$<$<BOOL:${roots}>:${maps}>")
  set(CMAKE_CXX_COMPILER_LAUNCHER sh ${PROJECT_SOURCE_DIR}/cmake/real_source_paths.sh
      ${include_roots} ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER_LAUNCHER} PARENT_SCOPE)
  if(CMAKE_EXPORT_COMPILE_COMMANDS)
    set(database ${CMAKE_BINARY_DIR}/compile_commands.json)
    set(stamp ${CMAKE_BINARY_DIR}/compile_commands.stamp)
    set(script ${PROJECT_SOURCE_DIR}/cmake/real_compile_commands.cmake)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DDATABASE=${database} -DSTAMP=${stamp} -P ${script}
      DEPENDS ${database} ${script}
      COMMENT "Compile commands named by the project's own files")
    add_custom_target(real_compile_commands ALL DEPENDS ${stamp})
  endif()
endfunction()
name_project_files()

# stage_files(<root> <folder> <file>...): links the files (names inside the project folder
# `folder`) into the root named `root`, which is made afresh, so a file removed from the
# tree does not stay behind.
function(stage_files root folder)
  set(staged ${include_roots}/${root}/${folder})
  set_property(TARGET staged_roots APPEND PROPERTY STAGED_ROOTS ${include_roots}/${root})
  file(REMOVE_RECURSE ${include_roots}/${root})
  file(MAKE_DIRECTORY ${staged})
  foreach(name IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${name} ${staged}/${name} SYMBOLIC)
  endforeach()
endfunction()

# folder_files(<out-var> <folder> [EXCLUDE <name>...]): the names of a project folder's
# headers and sources, its subfolders left out; a file added later makes the build
# configure again.
function(folder_files out folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB paths CONFIGURE_DEPENDS LIST_DIRECTORIES false
       ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(names)
  foreach(path IN LISTS paths)
    get_filename_component(name ${path} NAME)
    if(NOT name IN_LIST ARG_EXCLUDE)
      list(APPEND names ${name})
    endif()
  endforeach()
  list(SORT names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# stage_folder(<root> <folder> [EXCLUDE <name>...]): the whole folder staged in one root.
function(stage_folder root folder)
  folder_files(names ${folder} ${ARGN})
  stage_files(${root} ${folder} ${names})
endfunction()

# staged_sources(<out-var> <root> <folder> <name>...): the staged paths to compile.
function(staged_sources out root folder)
  list(TRANSFORM ARGN PREPEND ${include_roots}/${root}/${folder}/ OUTPUT_VARIABLE paths)
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# staged_library(<name> <folder> SOURCES <name>... [LINKS <target>...]
#                [EXCLUDE <name>...] [INTERFACE]): a library whose root is the folder (less
# EXCLUDE) and which passes the root and its links on to whatever links it. INTERFACE
# makes a library of headers only.
# The library's STAGED_FOLDER names the folder its root holds (the layer probes read it).
function(staged_library name folder)
  cmake_parse_arguments(ARG "INTERFACE" "" "SOURCES;LINKS;EXCLUDE" ${ARGN})
  stage_folder(${name} ${folder} EXCLUDE ${ARG_EXCLUDE})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    set_target_properties(${name} PROPERTIES STAGED_FOLDER ${folder})
    target_include_directories(${name} INTERFACE ${include_roots}/${name})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  staged_sources(sources ${name} ${folder} ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES STAGED_FOLDER ${folder})
  target_include_directories(${name} PUBLIC ${include_roots}/${name})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

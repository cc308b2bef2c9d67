# Debian keeps manual pages and a package's change log compressed; both go through this
# one rule. gzip -n keeps the name and time out of the file, so that it builds the same
# bytes every time.
include_guard(GLOBAL)
find_program(GZIP_EXECUTABLE gzip REQUIRED)

# add_gzip_command(OUTPUT INPUT): OUTPUT is built from INPUT with gzip -9.
function(add_gzip_command output input)
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_EXECUTABLE} ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

# Builds one layer probe and judges the result: BUILDS=yes must build; BUILDS=no must fail
# because HEADER is not found (GCC's and clang's words for it), not for any other error.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(BUILDS STREQUAL "yes")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET}: including ${HEADER} must build, but:\n${output}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET}: including ${HEADER} built, against the direction")
endif()
# Header names hold only letters, digits, '_', '/' and '.', of which only '.' needs escaping.
string(REPLACE "." "\\." pattern "${HEADER}")
if(NOT output MATCHES "${pattern}(: No such file or directory|' file not found)")
  message(FATAL_ERROR "${TARGET}: failed, but not for want of ${HEADER}:\n${output}")
endif()

# What `cmake --install` puts beside the programs, and the Debian package built from the
# same install with `cpack -G DEB`. The one package holds every program; its
# dependencies are worked out from the binaries by dpkg-shlibdeps, not listed by hand.
include(${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake)
set(package_programs timeprobe irqmask timeprobe-view)

# Debian keeps a package's change log compressed.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_gzip_command(${changelog_gz} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
add_custom_target(package_changelog ALL DEPENDS ${changelog_gz})

install(FILES README.md packaging/copyright ${changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's picture, where its link finds it.
install(FILES docs/report.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# A stripped install (cpack's, or `cmake --install --strip`) runs a plain strip, which
# keeps the compiler's version note in the .comment section; Debian's own packaging tools
# remove it, and so does this.
foreach(program IN LISTS package_programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME timeprobe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "timeprobe developers")
set(CPACK_PACKAGE_CONTACT "timeprobe developers <timeprobe@timeprobe.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "sampling run on a PC-style text screen, its viewer, and an IRQ mask viewer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"timeprobe asks for a counter range and two shift factors, then makes one pass
per counter value, ${SAMPLE_PAUSE_SECONDS} seconds apart: it reads the time of day, draws a
coloured mark on an 80x25 text screen and appends records and bytes to fifteen
files in the current directory.

timeprobe-view reads a finished run back: it replays the drawing, checks the
fifteen files against each other, exports the marks and writes a page of charts
about the run's timing.

irqmask shows the mask register of the master 8259 interrupt controller as a
decimal number and waits for a key.

They run in any terminal, or with no terminal on standard input and output.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian_overrides.cmake)
include(CPack)

if(BUILD_TESTS)
  # One argument even when there is no page: "pages=timeprobe irqmask", or "pages=".
  string(REPLACE ";" " " man_page_names "${MAN_PAGES}")
  add_test(NAME install_into_destdir
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_install.sh
            ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} "pages=${man_page_names}"
            ${package_programs})
  # The whole hardening, fortified calls included, is in the builds that have those, as
  # the package's build does; the package check checks the installed programs again.
  if(FORTIFY_SOURCE)
    set(program_files)
    foreach(program IN LISTS package_programs)
      list(APPEND program_files $<TARGET_FILE:${program}>)
    endforeach()
    add_test(NAME programs_hardened
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_hardening.sh ${program_files})
  endif()
endif()

# Run by cpack while it gathers the Debian package (CPACK_INSTALL_SCRIPTS), not by
# `cmake --install`: lintian reads its overrides from this one path under /usr, whatever
# the install prefix, and they mean nothing outside a package. file(INSTALL) puts the
# file under cpack's staging folder (DESTDIR).
file(INSTALL ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION /usr/share/lintian/overrides RENAME timeprobe
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

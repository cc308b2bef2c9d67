# The hardening a Debian 12 package gets from dpkg-buildflags with hardening=+all, on every
# program and on every library linked into one (the tests and benchmarks too, so that they
# measure and check the code as it ships). The test programs_hardened and the package
# check verify it on the programs (packaging/check_hardening.sh).
include_guard(GLOBAL)

# Every object ends up in an executable, none in a shared library, so everything is
# compiled as code for a position-independent executable. CMake's own
# POSITION_INDEPENDENT_CODE would give the static libraries -fPIC, whose calls to their
# own global functions the compiler may no longer inline.
add_compile_options(-fPIE -fstack-protector-strong)
add_link_options(-pie -Wl,-z,relro,-z,now)

# The fortified C library calls need optimisation (without it glibc warns, and
# WARNINGS_AS_ERRORS fails the build), so a Debug build goes without. The sanitizer builds
# (the fuzz build is one) go without too: the checking variants the C library then calls
# are not all intercepted by the address sanitizer, which would miss faults in them.
# FORTIFY_SOURCE tells the rest of the build whether this one has them.
string(TOLOWER "${CMAKE_BUILD_TYPE}" build_type)
if(SANITIZE OR build_type STREQUAL "debug")
  set(FORTIFY_SOURCE OFF)
else()
  set(FORTIFY_SOURCE ON)
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()

# The hardening Debian expects of its programs: the stack protector,
# _FORTIFY_SOURCE, full RELRO with BIND_NOW, and position-independent
# executables. Where dpkg-buildflags is installed, its flags are taken (with
# every hardening feature on), so that a build is what a Debian package build
# would be; elsewhere (or with -DTQ_DPKG_BUILDFLAGS=OFF) the same features
# are asked for by name. The build type
# keeps choosing the optimisation and the debug information. _FORTIFY_SOURCE
# needs optimisation, so a Debug build (the sanitizers') goes without it.
#
# For GCC and Clang on ELF hosts only: the Windows build and the fuzz targets
# are built as before.
if(WIN32 OR APPLE OR TQ_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

set(tq_hardening_optimised TRUE)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(tq_hardening_optimised FALSE)
endif()

find_program(TQ_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(TQ_DPKG_BUILDFLAGS)

if(TQ_DPKG_BUILDFLAGS AND tq_hardening_optimised)
  # dpkg-buildflags FLAG as a list; run in the source tree, so that its
  # -ffile-prefix-map names this tree.
  function(tq_dpkg_buildflags flag out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${TQ_DPKG_BUILDFLAGS} --get ${flag}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  tq_dpkg_buildflags(CPPFLAGS tq_cppflags)
  tq_dpkg_buildflags(CXXFLAGS tq_cxxflags)
  tq_dpkg_buildflags(LDFLAGS tq_ldflags)
  # The optimisation and the debug information stay the build type's.
  list(FILTER tq_cxxflags EXCLUDE REGEX "^-(O.*|g.*)$")
  add_compile_options(${tq_cppflags} ${tq_cxxflags})
  add_link_options(${tq_ldflags})
  message(STATUS "Hardening: the flags of ${TQ_DPKG_BUILDFLAGS} (hardening=+all)")
else()
  set(tq_features "stack protector, full RELRO, BIND_NOW, PIE")
  add_compile_options(-fstack-protector-strong)
  if(tq_hardening_optimised)
    add_compile_options(-D_FORTIFY_SOURCE=2)
    string(APPEND tq_features ", _FORTIFY_SOURCE=2")
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  message(STATUS "Hardening: ${tq_features}")
endif()

# Part of the installation (cmake --install, make install, cpack): writes
# tqtoday@.service into the units' directory with the path of the tqtoday
# installed beside it, which only the installation's prefix tells; a prefix
# given to `cmake --install --prefix` is not known when the build is
# configured. The install(CODE) step before this one sets TQ_SERVICE_TEMPLATE
# (the unit's source), TQ_UNIT_DIR and TQ_BIN_DIR (relative ones are under
# the prefix).

function(tq_under_prefix dir result)
  if(IS_ABSOLUTE "${dir}")
    set(${result} "${dir}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

tq_under_prefix("${TQ_BIN_DIR}" bin_dir)
tq_under_prefix("${TQ_UNIT_DIR}" unit_dir)
set(TQ_TQTODAY_PATH "${bin_dir}/tqtoday")
set(unit "${unit_dir}/tqtoday@.service")
message(STATUS "Installing: $ENV{DESTDIR}${unit}")
configure_file("${TQ_SERVICE_TEMPLATE}" "$ENV{DESTDIR}${unit}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${unit}")

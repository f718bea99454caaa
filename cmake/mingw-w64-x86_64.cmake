# Cross build for 64-bit Windows from Debian with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix: the POSIX thread model, which the test framework
# needs). Everything is linked statically, so TQTODAY.EXE and the test
# programs need no DLL beside them.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# When wine is installed it becomes the emulator that ctest runs the test
# programs with, quietly, without a window and in a wine prefix of the build
# directory's own (TQ_WINEPREFIX), which the first run creates. wine keeps
# its server's socket in a directory under TMPDIR and leaves it there: that
# is the build directory's wine-tmp (TQ_WINE_TMPDIR), for every wine program
# of the build (make_userfile) and of its tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TQ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TQ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TQ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TQ_WINE wine)
if(TQ_WINE)
  set(TQ_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "wine prefix of the Windows tests")
  set(TQ_WINE_TMPDIR ${CMAKE_BINARY_DIR}/wine-tmp CACHE PATH "where wine keeps its server's socket")
  file(MAKE_DIRECTORY ${TQ_WINE_TMPDIR})
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEPREFIX=${TQ_WINEPREFIX} TMPDIR=${TQ_WINE_TMPDIR} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${TQ_WINE})
endif()

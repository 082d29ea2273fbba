# Cross-building the Windows console program with Debian's mingw-w64. The
# posix-thread compilers: GCC 12's win32-thread ones have no std::mutex, which
# GoogleTest needs. The tests and the program run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file that imports only Windows' own DLLs: the C++ runtime and
# winpthreads linked in. No time stamp in the PE header, no path of the
# tree in the code, and a stripped release, so that two builds of the same
# source give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

# ctest and gtest_discover_tests run the cross-built programs through Wine,
# in a Wine prefix of the build tree's own (made on first use, then reused),
# with Wine's own messages off.
find_program(QUORRIN_WINE wine)
if(QUORRIN_WINE)
  set(QUORRIN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${QUORRIN_WINEPREFIX} WINEDEBUG=-all
                                    WINEDLLOVERRIDES=mscoree,mshtml=
                                    ${QUORRIN_WINE})
endif()

# Cross-building for 64-bit ARM Linux with Debian's aarch64 compilers
# (g++-aarch64-linux-gnu) and the arm64 architecture's libraries, installed
# with dpkg's multiarch into /usr/lib/aarch64-linux-gnu. The programs run
# here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# pkg-config reads the arm64 libraries' files, not the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# ctest runs the cross-built programs through qemu-user. A dynamically
# linked one finds the arm64 loader and libraries where multiarch put them
# (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu): not the cross
# compiler's own copies (qemu's -L /usr/aarch64-linux-gnu), with which the
# tests' threads hang in qemu.
find_program(QUORRIN_QEMU_AARCH64 qemu-aarch64-static)
if(QUORRIN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORRIN_QEMU_AARCH64})
endif()

# The architecture's name in Debian, for the package.
set(QUORRIN_DEBIAN_ARCHITECTURE arm64)

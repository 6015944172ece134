# What the toolchain files for Linux on other processors share (aarch64-linux-gnu.cmake,
# s390x-linux-gnu.cmake, s390x-linux-gnu-clang.cmake): each sets CROSS_TRIPLET and the processor,
# then includes this. The programs and the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)

# Headers, libraries and packages come from Debian's cross sysroot only: the host's GoogleTest
# package (libgtest-dev) is built for x86-64, so the tests build GoogleTest from its sources.
# Build tools and the emulator come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest starts the test executables through the emulator, and the tests start the programs through
# it too (tests/CMakeLists.txt hands it to them as their launcher), so it is named by its full path.
# -L: the dynamic loader and the shared C library of the target come from the sysroot.
find_program(CROSS_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR} NO_CACHE)
if(NOT CROSS_QEMU)
    message(FATAL_ERROR "qemu-${CMAKE_SYSTEM_PROCESSOR} not found (Debian: apt-get install qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_QEMU} -L /usr/${CROSS_TRIPLET})

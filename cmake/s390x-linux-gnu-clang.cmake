# Cross-builds for IBM Z Linux, big-endian, with the host's clang: it takes the headers, the C and
# C++ libraries and the linker of Debian's GCC cross toolchain (g++-s390x-linux-gnu), so that both
# compilers see the same target. cmake --preset s390x-clang, or
# cmake --toolchain cmake/s390x-linux-gnu-clang.cmake -S . -B DIR
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${CROSS_TRIPLET})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${CROSS_TRIPLET})
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)

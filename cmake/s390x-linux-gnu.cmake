# Cross-builds for IBM Z Linux, a big-endian processor, with Debian's GCC (g++-s390x-linux-gnu), to
# run and test under qemu-user: cmake --preset s390x, or
# cmake --toolchain cmake/s390x-linux-gnu.cmake -S . -B DIR
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)

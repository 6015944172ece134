# Cross-builds for 64-bit Arm Linux with Debian's GCC (g++-aarch64-linux-gnu), to run and test under
# qemu-user: cmake --preset aarch64, or cmake --toolchain cmake/aarch64-linux-gnu.cmake -S . -B DIR
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)

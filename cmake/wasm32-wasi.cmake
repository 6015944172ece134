# Builds the programs for WebAssembly (wasm32-wasi, WASI preview 1) with the host's clang and
# Debian's wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32 and libclang-rt-14-dev-wasm32.
# cmake --preset web, or cmake --toolchain cmake/wasm32-wasi.cmake -S . -B DIR
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# CMake knows no WASI platform of its own: Platform/WASI.cmake, beside this file.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# WebAssembly without its exception proposal has no unwinding, and the C++ library is built
# without exceptions.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# A linked program is a module, not a shared library: the compiler checks link executables.
set(CMAKE_TRY_COMPILE_TARGET_TYPE EXECUTABLE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

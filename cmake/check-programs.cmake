# The program list against the source tree and the build, run as a test (tests/CMakeLists.txt):
#   cmake -DPROGRAMS_DIR=DIR [-DSUFFIX=.exe] -P cmake/check-programs.cmake
# Fails on a program folder that programs.txt does not list, on a listed program without its
# folder or manual pages, and on a listed program that the build did not make in DIR.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/programs.cmake)
program_list_problems(problems)
foreach(program IN LISTS PROGRAMS)
    if(NOT EXISTS ${PROGRAMS_DIR}/${program}${SUFFIX})
        list(APPEND problems "programs.txt lists ${program}, but the build made no ${PROGRAMS_DIR}/${program}${SUFFIX}")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n" lines)
    message(FATAL_ERROR "${lines}")
endif()
list(JOIN PROGRAMS " " names)
message(STATUS "programs.txt, the folders, the manual pages and the build agree: ${names}")

# Reads the program list, programs.txt at the root: PROGRAMS (the names, in the list's order),
# PAUSING_PROGRAMS (those that end with the final pause) and PROGRAM_DESCRIPTION_<name>; and
# defines program_list_problems(), what the list and the source tree disagree on. Included by
# CMakeLists.txt and by cmake/check-programs.cmake, the test that runs that comparison.
get_filename_component(PROGRAM_LIST_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(PROGRAM_LIST ${PROGRAM_LIST_ROOT}/programs.txt)

set(PROGRAMS)
set(PAUSING_PROGRAMS)
# A description goes into a C string of the version resource and into a CMake list: no quote, no
# backslash, no semicolon.
file(STRINGS ${PROGRAM_LIST} program_lines REGEX "^[^#]")
foreach(line IN LISTS program_lines)
    if(NOT line MATCHES "^([a-z][a-z0-9_]*)[ \t]+(pause|-)[ \t]+([^\"\\]+)$")
        message(FATAL_ERROR " programs.txt: \"${line}\" is not NAME, pause or -, and a description")
    endif()
    set(name ${CMAKE_MATCH_1})
    if(name IN_LIST PROGRAMS)
        message(FATAL_ERROR " programs.txt lists ${name} twice")
    endif()
    list(APPEND PROGRAMS ${name})
    if(CMAKE_MATCH_2 STREQUAL "pause")
        list(APPEND PAUSING_PROGRAMS ${name})
    endif()
    string(STRIP "${CMAKE_MATCH_3}" PROGRAM_DESCRIPTION_${name})
endforeach()
if(NOT PROGRAMS)
    message(FATAL_ERROR " programs.txt lists no program")
endif()

# program_list_problems(OUT): one message a disagreement, into the list OUT: a program folder (a
# folder at the root whose main.cpp includes console.h: not tests/, whose main.cpp is GoogleTest's)
# that the list does not name, and a listed program without its folder or one of its two manual
# pages.
function(program_list_problems out)
    set(problems)
    file(GLOB mains RELATIVE ${PROGRAM_LIST_ROOT} ${PROGRAM_LIST_ROOT}/*/main.cpp)
    foreach(main IN LISTS mains)
        get_filename_component(folder ${main} DIRECTORY)
        file(STRINGS ${PROGRAM_LIST_ROOT}/${main} console_include REGEX "^#include \"console.h\"")
        if(console_include AND NOT folder IN_LIST PROGRAMS)
            list(APPEND problems "${folder}/main.cpp is a program that programs.txt does not list")
        endif()
    endforeach()
    foreach(program IN LISTS PROGRAMS)
        foreach(file IN ITEMS ${program}/main.cpp man/${program}.1 man/it/${program}.1)
            if(NOT EXISTS ${PROGRAM_LIST_ROOT}/${file})
                list(APPEND problems "programs.txt lists ${program}, but ${file} is missing")
            endif()
        endforeach()
    endforeach()
    set(${out} ${problems} PARENT_SCOPE)
endfunction()

# The step view's tests. Its oracle (web/tests/stepview-oracle.test.mjs): the five programs built at -O0 -g, for
# gdb to step through, in a folder of their own; the test compares their steps with the traced
# programs' of the site folder. Included by tests/CMakeLists.txt when WEB_SITE_DIR is set.
find_program(GDB gdb)
if(NOT GDB)
    message(FATAL_ERROR " gdb is missing, which the step view's oracle steps the programs with; on Debian or Ubuntu: sudo apt-get install gdb")
endif()
set(GDB_PROGRAMS_DIR ${CMAKE_CURRENT_BINARY_DIR}/gdb)
set(gdb_programs)
foreach(program IN LISTS PROGRAMS)
    add_executable(${program}_gdb ${PROJECT_SOURCE_DIR}/${program}/main.cpp)
    target_link_libraries(${program}_gdb PRIVATE console)
    target_compile_options(${program}_gdb PRIVATE -O0 -g)
    set_target_properties(${program}_gdb PROPERTIES
        OUTPUT_NAME ${program} RUNTIME_OUTPUT_DIRECTORY ${GDB_PROGRAMS_DIR})
    list(APPEND gdb_programs ${program}_gdb)
endforeach()
# The learner-style edits of the five mains (edited-mains.mjs) likewise, in gdb/edited; their
# traced builds are the web build's, beside its site (web/stepview/stepview.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/edited-mains.cmake)
set(EDITED_TRACED_DIR ${WEB_SITE_DIR}/../traced-edited)
foreach(name IN LISTS EDITED_NAMES)
    add_executable(edited_${name}_gdb ${EDITED_SOURCES_DIR}/${name}/main.cpp)
    target_link_libraries(edited_${name}_gdb PRIVATE console)
    target_compile_options(edited_${name}_gdb PRIVATE -O0 -g)
    set_target_properties(edited_${name}_gdb PROPERTIES
        OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${GDB_PROGRAMS_DIR}/edited)
endforeach()
# web_test(NAME FILE LABEL REQUIRED [VARIABLE=VALUE...]): node --test web/tests/FILE, with
# the site folder and the variables given, labelled node or browser, run once REQUIRED is there
# (the step view's tests, and Modifica's in editor.cmake).
function(web_test name file label required)
    add_test(NAME ${name} COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/${file})
    set(environment WEB_SITE_DIR=${WEB_SITE_DIR} ${ARGN})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${environment}" LABELS ${label} REQUIRED_FILES ${required})
endfunction()
set(table ${WEB_SITE_DIR}/programmi/somma_serie.steps.json)
set(bundle ${WEB_SITE_DIR}/stepview.js)
set(native NATIVE_PROGRAMS_DIR=$<TARGET_FILE_DIR:somma_serie>)

web_test(stepview_oracle stepview-oracle.test.mjs node ${table}
         GDB_PROGRAMS_DIR=${GDB_PROGRAMS_DIR} EDITED_TRACED_DIR=${EDITED_TRACED_DIR})
# The step view's model driven by the real runs of the traced programs, under Node.
web_test(stepview_model stepview-model.test.mjs node ${table})
# The step view in the page, in headless chromium (label browser, as the page's own test).
web_test(stepview_browser stepview.test.mjs browser ${bundle} ${native})
# The step view through a lesson's states, in headless chromium.
web_test(stepview_lesson stepview-lesson.test.mjs browser ${bundle} ${native})
# The step view's counted loops under Node: each program with its loops counted, by their copies
# and by the traced loops, against the uncounted run and the native program (label node).
find_program(STEPVIEW_CLANG NAMES clang++ clang)
web_test(stepview_count stepview-count.test.mjs node ${table}
         GDB_PROGRAMS_DIR=${GDB_PROGRAMS_DIR} EDITED_TRACED_DIR=${EDITED_TRACED_DIR}
         CLANG=${STEPVIEW_CLANG})
# The code pane's C++ highlighting under Node.
web_test(stepview_highlight highlight.test.mjs node ${WEB_SITE_DIR}/programmi/console.h)
# Scrolling inside a pane under Node.
web_test(stepview_scroll scroll.test.mjs node ${PROJECT_SOURCE_DIR}/web/stepview/scroll.mjs)
# The step view's layout at five screen sizes, in a frame, in the dark theme (label browser).
web_test(stepview_layout stepview-layout.test.mjs browser ${bundle})
# The instrumenter's Italian messages at what the step view cannot follow yet, and its plain part
# run with a browser's globals, under Node.
web_test(stepview_instrument stepview-instrument.test.mjs node
         ${EDITED_TRACED_DIR}/nested.steps.json
         CLANG=${STEPVIEW_CLANG} EDITED_TRACED_DIR=${EDITED_TRACED_DIR})

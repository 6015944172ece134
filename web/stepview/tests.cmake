# The step view's tests. Its oracle (web/tests/passi-oracle.test.mjs): the five programs built at -O0 -g, for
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
# The learner-style edits of the five mains (web/tests/edited-mains.mjs) likewise, in gdb/edited;
# their traced builds are the web build's, beside its site (stepview.cmake).
include(${PROJECT_SOURCE_DIR}/web/tests/edited-mains.cmake)
set(EDITED_TRACED_DIR ${WEB_SITE_DIR}/../stepview-edited)
foreach(name IN LISTS EDITED_NAMES)
    add_executable(edited_${name}_gdb ${EDITED_SOURCES_DIR}/${name}/main.cpp)
    target_link_libraries(edited_${name}_gdb PRIVATE console)
    target_compile_options(edited_${name}_gdb PRIVATE -O0 -g)
    set_target_properties(edited_${name}_gdb PROPERTIES
        OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${GDB_PROGRAMS_DIR}/edited)
endforeach()
add_test(NAME passi_oracle
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/passi-oracle.test.mjs)
set_tests_properties(passi_oracle PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR};GDB_PROGRAMS_DIR=${GDB_PROGRAMS_DIR};EDITED_TRACED_DIR=${EDITED_TRACED_DIR}"
    LABELS node REQUIRED_FILES ${WEB_SITE_DIR}/programmi/somma_serie.passi.json)

# The step view's model driven by the real runs of the traced programs, under Node.
add_test(NAME stepview_model
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/stepview-model.test.mjs)
set_tests_properties(stepview_model PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR}"
    LABELS node REQUIRED_FILES ${WEB_SITE_DIR}/programmi/somma_serie.passi.json)

# The step view in the page, in headless chromium (label browser, as the page's own test).
add_test(NAME passi_browser COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/passi.test.mjs)
set_tests_properties(passi_browser PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR};NATIVE_PROGRAMS_DIR=$<TARGET_FILE_DIR:somma_serie>"
    LABELS browser REQUIRED_FILES ${WEB_SITE_DIR}/passi.js)

# The step view through a lesson's states, in headless chromium.
add_test(NAME stepview_lesson
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/stepview-lesson.test.mjs)
set_tests_properties(stepview_lesson PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR};NATIVE_PROGRAMS_DIR=$<TARGET_FILE_DIR:somma_serie>"
    LABELS browser REQUIRED_FILES ${WEB_SITE_DIR}/passi.js)

# The step view's counted loops under Node: each program with its loops counted, by their copies
# and by the traced loops, against the uncounted run and the native program (label node).
find_program(STEPVIEW_CLANG NAMES clang++ clang)
add_test(NAME passi_count
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/passi-count.test.mjs)
set_tests_properties(passi_count PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR};GDB_PROGRAMS_DIR=${GDB_PROGRAMS_DIR};EDITED_TRACED_DIR=${EDITED_TRACED_DIR};CLANG=${STEPVIEW_CLANG}"
    LABELS node REQUIRED_FILES ${WEB_SITE_DIR}/programmi/somma_serie.passi.json)

# The code pane's C++ highlighting under Node.
add_test(NAME stepview_highlight
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/highlight.test.mjs)
set_tests_properties(stepview_highlight PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR}" LABELS node
    REQUIRED_FILES ${WEB_SITE_DIR}/programmi/console.h)
# The step view's layout at five screen sizes, in a frame, in the dark theme (label browser).
add_test(NAME passi_layout COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/stepview-layout.test.mjs)
set_tests_properties(passi_layout PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR}"
    LABELS browser REQUIRED_FILES ${WEB_SITE_DIR}/passi.js)
# The instrumenter's Italian messages at what the step view cannot follow yet, and its plain part
# run with a browser's globals, under Node.
add_test(NAME stepview_instrument
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/stepview-instrument.test.mjs)
set_tests_properties(stepview_instrument PROPERTIES
    ENVIRONMENT "CLANG=${STEPVIEW_CLANG};EDITED_TRACED_DIR=${EDITED_TRACED_DIR}" LABELS node
    REQUIRED_FILES ${EDITED_TRACED_DIR}/nested.passi.json)

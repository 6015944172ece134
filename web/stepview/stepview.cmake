# The traced programs of the page's step view ("Passo per passo"), beside the ordinary ones in
# the site's programmi/: NAME.passi.wasm, the program built from a copy of its main with a call
# at each step (instrument.mjs, from clang's syntax tree), and NAME.passi.json, the table of its
# steps. The ordinary programs are not touched. Included by web/CMakeLists.txt, which gives
# SITE, PROGRAMS, WASM_OPT, WAITING_IMPORTS and site_files.
find_program(NODE node REQUIRED)
set(STEPVIEW_DIR ${CMAKE_CURRENT_SOURCE_DIR}/stepview)
set(TRACED_DIR ${CMAKE_CURRENT_BINARY_DIR}/passi)
# What the build gives the compiler for a main, for clang to read the copy's source as the
# build does.
set(TRACED_PARSE_FLAGS --target=${CMAKE_CXX_COMPILER_TARGET} -std=c++20 -fno-exceptions
                       -I${PROJECT_SOURCE_DIR}/console)
# The recorder's record layout, as record.mjs states it, for trace.h to check its struct against.
set(RECORD_LAYOUT ${TRACED_DIR}/record-layout.h)
add_custom_command(OUTPUT ${RECORD_LAYOUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TRACED_DIR}
    COMMAND ${NODE} ${STEPVIEW_DIR}/record-header.mjs ${RECORD_LAYOUT}
    DEPENDS ${STEPVIEW_DIR}/record-header.mjs ${STEPVIEW_DIR}/record.mjs
    COMMENT "The step recorder's record layout")
add_custom_target(passi_record_layout DEPENDS ${RECORD_LAYOUT})
# The recorder, one for the five.
add_library(passi_recorder OBJECT ${STEPVIEW_DIR}/trace.cpp)
target_link_libraries(passi_recorder PRIVATE console)
target_include_directories(passi_recorder PRIVATE ${TRACED_DIR})
add_dependencies(passi_recorder passi_record_layout)
# The view's modules, bundled and minified by esbuild as the page's are (web/CMakeLists.txt), with
# its C++ highlighting: passi.js, which the page loads when the view is opened. (The program's
# thread takes the view's part of it, thread.mjs, into worker.js; its styles, stepview.css, go
# into the page's style.css.)
set(step_view_bundles ${SITE}/passi.js)
add_custom_command(OUTPUT ${step_view_bundles}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/.bin/esbuild stepview/view.mjs
            --bundle --minify --format=esm --target=es2020 --log-level=warning
            --outfile=${SITE}/passi.js
    DEPENDS ${PAGE_SOURCES} ${NPM_INSTALLED}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "esbuild: the step view's script and styles")
list(APPEND site_files ${step_view_bundles})
# console.h, which the view's code pane shows beside each main.
add_custom_command(OUTPUT ${SITE}/programmi/console.h
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/console/console.h ${SITE}/programmi/console.h
    DEPENDS ${PROJECT_SOURCE_DIR}/console/console.h)
list(APPEND site_files ${SITE}/programmi/console.h)
# A traced program: NAME's main, SOURCE, instrumented into a copy in TRACED_DIR, its table
# TABLE, built into WASM. The step view's build of an edited main is the same.
function(add_traced_program name source table wasm)
    set(copy ${TRACED_DIR}/${name}.passi.cpp)
    get_filename_component(table_dir ${table} DIRECTORY)
    add_custom_command(OUTPUT ${copy} ${table}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TRACED_DIR} ${table_dir}
        COMMAND ${NODE} ${STEPVIEW_DIR}/instrument-build.mjs ${CMAKE_CXX_COMPILER}
                ${source} ${copy} ${table} ${TRACED_PARSE_FLAGS}
        DEPENDS ${STEPVIEW_DIR}/instrument.mjs ${STEPVIEW_DIR}/instrument-build.mjs
                ${STEPVIEW_DIR}/step-table.mjs ${STEPVIEW_DIR}/strings.mjs
                ${STEPVIEW_DIR}/record.mjs ${source}
        COMMENT "The traced copy of ${name}'s main")
    # Compiled as the program is, with the recorder; linked below without CMake's -O flags: given
    # one, clang's driver runs wasm-opt itself, which drops the names that asyncify's lists need.
    add_library(${name}_passi OBJECT ${copy})
    target_link_libraries(${name}_passi PRIVATE console)
    # The copies' loops have two ways out, their test and the countdown to the next report:
    # unrolled as the ordinary program's one-way loops are only when asked (somma_serie
    # 2147483647 counted by its copies under Node: 5.7 s without, 2.7 s with, 1.7 s the ordinary).
    target_compile_options(${name}_passi PRIVATE -include ${STEPVIEW_DIR}/trace.h
                           "SHELL:-mllvm -replexitval=never"
                           "SHELL:-mllvm -unroll-runtime-multi-exit=true")
    target_include_directories(${name}_passi PRIVATE ${STEPVIEW_DIR} ${TRACED_DIR}
                               ${PROJECT_SOURCE_DIR}/console)
    add_dependencies(${name}_passi passi_record_layout)
    set_source_files_properties(${copy} PROPERTIES OBJECT_DEPENDS
                                "${STEPVIEW_DIR}/trace.h;${RECORD_LAYOUT}")
    set(linked ${TRACED_DIR}/${name}.passi.linked.wasm)
    add_custom_command(OUTPUT ${linked}
        COMMAND ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} -fno-exceptions
                $<TARGET_OBJECTS:${name}_passi> $<TARGET_OBJECTS:passi_recorder>
                $<TARGET_FILE:console>
                $<TARGET_PROPERTY:console,INTERFACE_LINK_OPTIONS> -o ${linked}
        DEPENDS ${name}_passi passi_recorder console $<TARGET_OBJECTS:${name}_passi>
                $<TARGET_OBJECTS:passi_recorder>
        COMMAND_EXPAND_LISTS)
    # The step imports wait too: the program pauses at each step shown, and gives its thread back
    # now and then at a report while a loop is counted, so that the page's messages are heard.
    add_custom_command(OUTPUT ${wasm}
        COMMAND ${WASM_OPT} ${linked} -o ${wasm}
                --asyncify --pass-arg=asyncify-imports@${WAITING_IMPORTS},passi.step,passi.passes
                -Oz --strip-debug --strip-producers
        DEPENDS ${linked})
endfunction()
foreach(program IN LISTS PROGRAMS)
    set(table ${SITE}/programmi/${program}.passi.json)
    set(wasm ${SITE}/programmi/${program}.passi.wasm)
    add_traced_program(${program} ${PROJECT_SOURCE_DIR}/${program}/main.cpp ${table} ${wasm})
    list(APPEND site_files ${wasm} ${table})
endforeach()
# The learner-style edits of the five mains that the oracle holds to gdb, traced as the five are,
# beside the site and not in it: build/web/stepview-edited/NAME.passi.wasm and .json.
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/edited-mains.cmake)
set(edited_files)
foreach(name IN LISTS EDITED_NAMES)
    set(table ${CMAKE_BINARY_DIR}/stepview-edited/${name}.passi.json)
    set(wasm ${CMAKE_BINARY_DIR}/stepview-edited/${name}.passi.wasm)
    add_traced_program(edited_${name} ${EDITED_SOURCES_DIR}/${name}/main.cpp ${table} ${wasm})
    list(APPEND edited_files ${table} ${wasm})
endforeach()
add_custom_target(passi_edited ALL DEPENDS ${edited_files})

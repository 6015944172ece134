# The traced programs of the page's step view ("Passo per passo"), beside the ordinary ones in
# the site's programmi/: NAME.traced.wasm, the program built from a copy of its main with a call
# at each step (instrument.mjs, from clang's syntax tree), and NAME.steps.json, the table of its
# steps. The ordinary programs are not touched. Included by web/CMakeLists.txt, which gives
# SITE, PROGRAMS, NODE, WASM_OPT, TRACED_WAITING_IMPORTS and site_files.
set(STEPVIEW_DIR ${CMAKE_CURRENT_SOURCE_DIR}/stepview)
set(TRACED_DIR ${CMAKE_CURRENT_BINARY_DIR}/traced)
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
add_custom_target(trace_record_layout DEPENDS ${RECORD_LAYOUT})
# The recorder, one for the five.
add_library(trace_recorder OBJECT ${STEPVIEW_DIR}/trace.cpp)
target_link_libraries(trace_recorder PRIVATE console)
target_include_directories(trace_recorder PRIVATE ${TRACED_DIR})
add_dependencies(trace_recorder trace_record_layout)
# console.h, which the view's code pane shows beside each main.
add_custom_command(OUTPUT ${SITE}/programmi/console.h
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/console/console.h ${SITE}/programmi/console.h
    DEPENDS ${PROJECT_SOURCE_DIR}/console/console.h)
list(APPEND site_files ${SITE}/programmi/console.h)
# A traced program: NAME's main, SOURCE, instrumented into a copy in TRACED_DIR, its table
# TABLE, built into WASM. The step view's build of an edited main is the same.
function(add_traced_program name source table wasm)
    set(copy ${TRACED_DIR}/${name}.traced.cpp)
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
    add_library(${name}_traced OBJECT ${copy})
    target_link_libraries(${name}_traced PRIVATE console)
    # The copies' loops have two ways out, their test and the countdown to the next report:
    # unrolled as the ordinary program's one-way loops are only when asked (somma_serie
    # 2147483647 counted by its copies under Node: 5.7 s without, 2.7 s with, 1.7 s the ordinary).
    target_compile_options(${name}_traced PRIVATE -include ${STEPVIEW_DIR}/trace.h
                           "SHELL:-mllvm -replexitval=never"
                           "SHELL:-mllvm -unroll-runtime-multi-exit=true")
    target_include_directories(${name}_traced PRIVATE ${STEPVIEW_DIR} ${TRACED_DIR}
                               ${PROJECT_SOURCE_DIR}/console)
    add_dependencies(${name}_traced trace_record_layout)
    set_source_files_properties(${copy} PROPERTIES OBJECT_DEPENDS
                                "${STEPVIEW_DIR}/trace.h;${RECORD_LAYOUT}")
    set(linked ${TRACED_DIR}/${name}.traced.linked.wasm)
    add_custom_command(OUTPUT ${linked}
        COMMAND ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} -fno-exceptions
                $<TARGET_OBJECTS:${name}_traced> $<TARGET_OBJECTS:trace_recorder>
                $<TARGET_FILE:console>
                $<TARGET_PROPERTY:console,INTERFACE_LINK_OPTIONS> -o ${linked}
        DEPENDS ${name}_traced trace_recorder console $<TARGET_OBJECTS:${name}_traced>
                $<TARGET_OBJECTS:trace_recorder>
        COMMAND_EXPAND_LISTS)
    # Made able to wait at the traced programs' imports that wait (web/CMakeLists.txt).
    add_custom_command(OUTPUT ${wasm}
        COMMAND ${WASM_OPT} ${linked} -o ${wasm}
                --asyncify --pass-arg=asyncify-imports@${TRACED_WAITING_IMPORTS}
                -Oz --strip-debug --strip-producers
        DEPENDS ${linked})
endfunction()
foreach(program IN LISTS PROGRAMS)
    set(table ${SITE}/programmi/${program}.steps.json)
    set(wasm ${SITE}/programmi/${program}.traced.wasm)
    add_traced_program(${program} ${PROJECT_SOURCE_DIR}/${program}/main.cpp ${table} ${wasm})
    list(APPEND site_files ${wasm} ${table})
endforeach()
# The learner-style edits of the five mains that the oracle holds to gdb, traced as the five are,
# beside the site and not in it: build/web/traced-edited/NAME.traced.wasm and NAME.steps.json.
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/edited-mains.cmake)
set(edited_files)
foreach(name IN LISTS EDITED_NAMES)
    set(table ${CMAKE_BINARY_DIR}/traced-edited/${name}.steps.json)
    set(wasm ${CMAKE_BINARY_DIR}/traced-edited/${name}.traced.wasm)
    add_traced_program(edited_${name} ${EDITED_SOURCES_DIR}/${name}/main.cpp ${table} ${wasm})
    list(APPEND edited_files ${table} ${wasm})
endforeach()
add_custom_target(traced_edited ALL DEPENDS ${edited_files})

# The traced programs of the page's step view ("Passo per passo"), beside the ordinary ones in
# the site's programmi/: NAME.passi.wasm, the program built from a copy of its main with a call
# at each step (instrument.mjs, from clang's syntax tree), and NAME.passi.json, the table of its
# steps. The ordinary programs are not touched. Included by web/CMakeLists.txt, which gives
# SITE, PROGRAMS, WASM_OPT, WAITING_IMPORTS and site_files.
find_program(NODE node REQUIRED)
set(PASSI_DIR ${CMAKE_CURRENT_SOURCE_DIR}/passi)
set(TRACED_DIR ${CMAKE_CURRENT_BINARY_DIR}/passi)
# What the build gives the compiler for a main, for clang to read the copy's source as the
# build does.
set(TRACED_PARSE_FLAGS --target=${CMAKE_CXX_COMPILER_TARGET} -std=c++20 -fno-exceptions
                       -I${PROJECT_SOURCE_DIR}/console)
# The recorder, one for the five.
add_library(passi_recorder OBJECT ${PASSI_DIR}/trace.cpp)
target_link_libraries(passi_recorder PRIVATE console)
# The view's modules, and console.h, which its code pane shows beside each main.
set(STEP_VIEW_FILES passi.mjs passi-codice.mjs passi-colori.mjs passi-traccia.mjs passi-record.mjs
                    passi-worker.mjs passi.css)
foreach(file IN LISTS STEP_VIEW_FILES)
    add_custom_command(OUTPUT ${SITE}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/site/${file} ${SITE}/${file}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/site/${file})
    list(APPEND site_files ${SITE}/${file})
endforeach()
# highlight.js, as package-lock.json pins it: its core (CommonJS, made an ES module) and C++.
set(HLJS ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/highlight.js)
set(hljs_files ${SITE}/hljs/core.mjs ${SITE}/hljs/cpp.mjs ${SITE}/hljs/LICENSE)
add_custom_command(OUTPUT ${hljs_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SITE}/hljs
    COMMAND ${NODE} ${PASSI_DIR}/esm-of-commonjs.mjs ${HLJS}/lib/core.js ${SITE}/hljs/core.mjs
    COMMAND ${CMAKE_COMMAND} -E copy ${HLJS}/es/languages/cpp.js ${SITE}/hljs/cpp.mjs
    COMMAND ${CMAKE_COMMAND} -E copy ${HLJS}/LICENSE ${SITE}/hljs/LICENSE
    DEPENDS ${NPM_INSTALLED} ${PASSI_DIR}/esm-of-commonjs.mjs)
list(APPEND site_files ${hljs_files})
add_custom_command(OUTPUT ${SITE}/programmi/console.h
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/console/console.h ${SITE}/programmi/console.h
    DEPENDS ${PROJECT_SOURCE_DIR}/console/console.h)
list(APPEND site_files ${SITE}/programmi/console.h)
foreach(program IN LISTS PROGRAMS)
    set(copy ${TRACED_DIR}/${program}.passi.cpp)
    set(table ${SITE}/programmi/${program}.passi.json)
    add_custom_command(OUTPUT ${copy} ${table}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TRACED_DIR} ${SITE}/programmi
        COMMAND ${NODE} ${PASSI_DIR}/instrument.mjs ${CMAKE_CXX_COMPILER}
                ${PROJECT_SOURCE_DIR}/${program}/main.cpp ${copy} ${table} ${TRACED_PARSE_FLAGS}
        DEPENDS ${PASSI_DIR}/instrument.mjs ${PROJECT_SOURCE_DIR}/${program}/main.cpp
        COMMENT "The traced copy of ${program}'s main")
    # Compiled as the program is, with the recorder; linked below without CMake's -O flags: given
    # one, clang's driver runs wasm-opt itself, which drops the names that asyncify's lists need.
    add_library(${program}_passi OBJECT ${copy})
    target_link_libraries(${program}_passi PRIVATE console)
    target_compile_options(${program}_passi PRIVATE -include ${PASSI_DIR}/trace.h
                           "SHELL:-mllvm -replexitval=never")
    target_include_directories(${program}_passi PRIVATE ${PASSI_DIR} ${PROJECT_SOURCE_DIR}/console)
    set(linked ${TRACED_DIR}/${program}.passi.linked.wasm)
    add_custom_command(OUTPUT ${linked}
        COMMAND ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET} -fno-exceptions
                $<TARGET_OBJECTS:${program}_passi> $<TARGET_OBJECTS:passi_recorder>
                $<TARGET_FILE:console>
                $<TARGET_PROPERTY:console,INTERFACE_LINK_OPTIONS> -o ${linked}
        DEPENDS ${program}_passi passi_recorder console $<TARGET_OBJECTS:${program}_passi>
                $<TARGET_OBJECTS:passi_recorder>
        COMMAND_EXPAND_LISTS)
    # The step import waits too: the program pauses at each step shown.
    set(wasm ${SITE}/programmi/${program}.passi.wasm)
    add_custom_command(OUTPUT ${wasm}
        COMMAND ${WASM_OPT} ${linked} -o ${wasm}
                --asyncify --pass-arg=asyncify-imports@${WAITING_IMPORTS},passi.step
                -Oz --strip-debug --strip-producers
        DEPENDS ${linked})
    list(APPEND site_files ${wasm} ${table})
endforeach()

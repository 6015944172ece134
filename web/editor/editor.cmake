# Modifica: the page's own compiler, which builds a learner's edited main.cpp in the browser, and
# the editor's scripts. The compiler's files (web/editor/build-toolchain.mjs) go into
# site/editor/toolchain/, fetched only when Modifica is pressed. Included by web/CMakeLists.txt,
# which gives SITE, NODE's npm install (NPM_INSTALLED), WAITING_IMPORTS, TRACED_WAITING_IMPORTS
# and site_files.
find_program(NODE node REQUIRED)
set(EDITOR_DIR ${CMAKE_CURRENT_SOURCE_DIR}/editor)
set(TOOLCHAIN_DIR ${SITE}/editor/toolchain)
# Where the console library and the recorder lie in the compiler's file tree (toolchain.mjs).
set(TOOLCHAIN_CONSOLE_DIR /usr/console)

# The ordinary build's options, for an edited main to be built as the shipped programs are:
# the compile options of every program, the loops kept (CLANG_LOOP_OPTIONS), the console's link
# options. The page's clang is a newer one, whose name for the same target is wasm32-wasip1.
function(json_array out)
    list(JOIN ARGN "\", \"" joined)
    set(${out} "[\"${joined}\"]" PARENT_SCOPE)
endfunction()
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
separate_arguments(cxx_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
get_directory_property(warning_options DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
separate_arguments(loop_options UNIX_COMMAND "${CLANG_LOOP_OPTIONS}")
set(target --target=wasm32-wasip1)
json_array(compile_json ${target} ${cxx_flags} ${warning_options} -std=c++${CMAKE_CXX_STANDARD})
# A loop that never ends is kept as written, to be seen running and stopped: without
# -fno-finite-loops clang may take a C++ loop that changes nothing to end, and make it a trap.
# A division by zero and an index out of an array are said with their line, in Italian
# (runtime-checks.cpp, in the page's console library).
# clang's messages come without colours, as diagnostics.mjs reads them (it explains -Wall
# -Wextra's warnings, which the compile options hold).
json_array(main_json ${loop_options} -fno-finite-loops
           -fsanitize=integer-divide-by-zero,array-bounds -fno-sanitize-recover=all
           -fno-color-diagnostics)
json_array(link_json ${target} ${cxx_flags} ${CONSOLE_WASI_LINK_OPTIONS})
string(REPLACE "," ";" waiting_imports "${WAITING_IMPORTS}")
json_array(waiting_json ${waiting_imports})
string(REPLACE "," ";" traced_waiting_imports "${TRACED_WAITING_IMPORTS}")
# A traced main (the step view's), as stepview.cmake builds one: the recorder's header included,
# multi-exit loops unrolled, linked without -O, its step imports waiting too.
json_array(traced_json -include ${TOOLCHAIN_CONSOLE_DIR}/trace.h
           "-mllvm" "-unroll-runtime-multi-exit=true")
separate_arguments(plain_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
json_array(traced_link_json ${target} ${plain_flags} ${CONSOLE_WASI_LINK_OPTIONS})
json_array(traced_waiting_json ${traced_waiting_imports})
set(TOOLCHAIN_FLAGS ${CMAKE_CURRENT_BINARY_DIR}/editor/flags.json)
file(GENERATE OUTPUT ${TOOLCHAIN_FLAGS} CONTENT "{\"compile\": ${compile_json}, \"main\": ${main_json}, \"link\": ${link_json}, \"waitingImports\": ${waiting_json}, \"traced\": ${traced_json}, \"tracedLink\": ${traced_link_json}, \"tracedWaitingImports\": ${traced_waiting_json}}\n")

# The console library built by the page's clang, the compiler's tree and files, compressed.
file(READ ${CMAKE_BINARY_DIR}/console-sources.txt console_sources)
string(STRIP "${console_sources}" console_sources)
string(REPLACE "\n" ";" console_sources "${console_sources}")
list(TRANSFORM console_sources PREPEND ${PROJECT_SOURCE_DIR}/)
file(GLOB console_headers ${PROJECT_SOURCE_DIR}/console/*.h)
add_custom_command(OUTPUT ${TOOLCHAIN_DIR}/toolchain.json ${TOOLCHAIN_DIR}/flags.json
    COMMAND ${NODE} ${EDITOR_DIR}/build-toolchain.mjs ${TOOLCHAIN_DIR} ${TOOLCHAIN_FLAGS}
            ${PROJECT_SOURCE_DIR}/console ${console_sources} ${EDITOR_DIR}/runtime-checks.cpp
            --recorder=${STEPVIEW_DIR}/trace.cpp --header=${STEPVIEW_DIR}/trace.h
            --header=${RECORD_LAYOUT}
    DEPENDS ${EDITOR_DIR}/build-toolchain.mjs ${EDITOR_DIR}/toolchain.mjs
            ${EDITOR_DIR}/runtime-checks.cpp ${STEPVIEW_DIR}/trace.cpp ${STEPVIEW_DIR}/trace.h
            ${RECORD_LAYOUT}
            ${EDITOR_DIR}/LLVM-LICENSE.txt ${TOOLCHAIN_FLAGS} ${console_sources}
            ${console_headers} ${NPM_INSTALLED}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "The page's compiler: the console library by its clang, its files compressed (minutes)")
list(APPEND site_files ${TOOLCHAIN_DIR}/toolchain.json ${TOOLCHAIN_DIR}/flags.json)

# The licences of what editor.js bundles (CodeMirror and its parts, all MIT), beside it.
set(EDITOR_LICENSED @codemirror/commands @codemirror/lang-cpp @codemirror/language
                    @codemirror/state @codemirror/view @lezer/common @lezer/cpp
                    @lezer/highlight @lezer/lr crelt style-mod w3c-keyname)
set(editor_licenses)
foreach(package IN LISTS EDITOR_LICENSED)
    string(REPLACE "/" "-" flat ${package})
    string(REPLACE "@" "" flat ${flat})
    set(license ${SITE}/editor/licenses/${flat}-LICENSE)
    add_custom_command(OUTPUT ${license}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/${package}/LICENSE ${license}
        DEPENDS ${NPM_INSTALLED})
    list(APPEND editor_licenses ${license})
endforeach()
list(APPEND site_files ${editor_licenses})

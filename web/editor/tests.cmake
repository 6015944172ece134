# Modifica's tests. Under Node (label node): a table of a learner's edits of each program, built by
# the page's compiler and natively (this build's compiler, with the console library), their
# dialogues compared byte for byte. In headless chromium (label browser): the editor in the page.
# Included by tests/CMakeLists.txt when WEB_SITE_DIR is set.
add_test(NAME editor_native
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/editor-native.test.mjs)
set_tests_properties(editor_native PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR};CXX=${CMAKE_CXX_COMPILER}"
    LABELS node REQUIRED_FILES ${WEB_SITE_DIR}/editor/toolchain/toolchain.json)
add_test(NAME editor_browser
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/editor.test.mjs)
set_tests_properties(editor_browser PROPERTIES
    ENVIRONMENT "WEB_SITE_DIR=${WEB_SITE_DIR}"
    LABELS browser REQUIRED_FILES ${WEB_SITE_DIR}/editor.js)
# The link's and the kept edits' code, and clang's messages read at their places (label node).
add_test(NAME editor_share
         COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/editor-share.test.mjs)
set_tests_properties(editor_share PROPERTIES LABELS node)

# Modifica's tests. Under Node (label node): a table of a learner's edits of each program, built by
# the page's compiler and natively (this build's compiler, with the console library), their
# dialogues compared byte for byte; the link's and the kept edits' code. In headless chromium
# (label browser): the editor in the page. Included by tests/CMakeLists.txt after stepview.cmake,
# whose web_test() it uses.
set(toolchain ${WEB_SITE_DIR}/editor/toolchain/toolchain.json)
web_test(editor_native editor-native.test.mjs node ${toolchain} CXX=${CMAKE_CXX_COMPILER})
web_test(editor_browser editor.test.mjs browser ${WEB_SITE_DIR}/editor.js)
web_test(editor_share editor-share.test.mjs node ${WEB_SITE_DIR}/editor.js)

# The learner-style edits of the five mains (edited-mains.mjs), written as
# EDITED_SOURCES_DIR/NAME/main.cpp for each name of EDITED_NAMES, for the step view's oracle to
# build traced (web/stepview/stepview.cmake) and native (web/tests/stepview.cmake). Needs NODE.
set(EDITED_MAINS ${CMAKE_CURRENT_LIST_DIR}/edited-mains.mjs)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EDITED_MAINS})
execute_process(COMMAND ${NODE} ${EDITED_MAINS} --names OUTPUT_VARIABLE EDITED_NAMES
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[a-z_0-9]+" EDITED_NAMES "${EDITED_NAMES}")
set(EDITED_SOURCES_DIR ${CMAKE_CURRENT_BINARY_DIR}/edited)
set(edited_sources)
foreach(name IN LISTS EDITED_NAMES)
    list(APPEND edited_sources ${EDITED_SOURCES_DIR}/${name}/main.cpp)
endforeach()
set(program_mains)
foreach(program IN LISTS PROGRAMS)
    list(APPEND program_mains ${PROJECT_SOURCE_DIR}/${program}/main.cpp)
endforeach()
add_custom_command(OUTPUT ${edited_sources}
    COMMAND ${NODE} ${EDITED_MAINS} ${EDITED_SOURCES_DIR}
    DEPENDS ${EDITED_MAINS} ${program_mains}
    COMMENT "The edited mains of the step view's oracle")

# The Windows programs' version resources (version.rc.in, compiled by windres or rc): each .exe
# carries its description, the product's name and version, and the copyright line, which
# Explorer shows in the file's properties. The descriptions are programs.txt's.
enable_language(RC)
foreach(PROGRAM IN LISTS PROGRAMS)
    set(PROGRAM_DESCRIPTION "${PROGRAM_DESCRIPTION_${PROGRAM}}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}.rc
                   @ONLY)
    target_sources(${PROGRAM} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}.rc)
endforeach()

# What goes with the programs besides the README: the licence, the manual pages in English and in
# Italian, and for the Debian package its copyright file and changelog (DEBIAN_PACKAGE); in the
# Windows ZIP the licence and LEGGIMI.txt.

if(WIN32)
    # Beside the programs in the ZIP, named so that a double click opens them: the licence, and
    # LEGGIMI.txt, the Italian README for Windows users, with CRLF line breaks for Notepad (its
    # byte order mark, in the source, tells Notepad it is UTF-8).
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${DOC_DESTINATION} RENAME LICENSE.txt)
    # Its table of the programs, from programs.txt: each name, then its description and whether it
    # pauses, in a column of their own from the 22nd character, wrapped at 76.
    set(PROGRAM_TABLE)
    string(REPEAT " " 21 column)
    foreach(program IN LISTS PROGRAMS)
        set(text "${PROGRAM_DESCRIPTION_${program}}.")
        if(program IN_LIST PAUSING_PROGRAMS)
            string(APPEND text " Alla fine attende un tasto.")
        endif()
        string(LENGTH ${program} length)
        math(EXPR padding "19 - ${length}")
        if(padding LESS 2)
            set(padding 2)
        endif()
        string(REPEAT " " ${padding} gap)
        set(line "  ${program}${gap}")
        set(separator "")
        string(REPLACE " " ";" words "${text}")
        foreach(word IN LISTS words)
            string(LENGTH "${line}${separator}${word}" length)
            if(length GREATER 76 AND separator)
                string(APPEND PROGRAM_TABLE "${line}\n")
                set(line "${column}")
                set(separator "")
            endif()
            string(APPEND line "${separator}${word}")
            set(separator " ")
        endforeach()
        string(APPEND PROGRAM_TABLE "${line}\n")
    endforeach()
    string(REGEX REPLACE "\n$" "" PROGRAM_TABLE "${PROGRAM_TABLE}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/LEGGIMI.txt ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.lf
                   @ONLY)
    file(READ ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.lf readme)
    string(REPLACE "\n" "\r\n" readme "${readme}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.txt "${readme}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.txt DESTINATION ${DOC_DESTINATION})
    return()
endif()
if(NOT DEBIAN_PACKAGE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${DOC_DESTINATION})
endif()

# Debian wants manual pages and changelogs compressed with gzip -9n: no name, no time stamp.
find_program(GZIP gzip REQUIRED)
set(compressed_files)
# compress(SOURCE OUTPUT): OUTPUT (a path in the build tree, ending in .gz) made from SOURCE.
function(compress source output)
    string(REGEX REPLACE "\\.gz$" "" plain ${output})
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
                       COMMAND ${GZIP} -9nf ${plain}
                       DEPENDS ${source} VERBATIM)
    set(compressed_files ${compressed_files} ${output} PARENT_SCOPE)
endfunction()

# man finds the Italian pages under an Italian locale (LANG=it_IT.UTF-8) in man/it/man1. Each
# page takes the project's version from project() here: its source says @PROJECT_VERSION@.
foreach(program IN LISTS PROGRAMS)
    foreach(language IN ITEMS "" it)
        set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${language}/man1/${program}.1.gz)
        configure_file(${PROJECT_SOURCE_DIR}/man/${language}/${program}.1
                       ${CMAKE_CURRENT_BINARY_DIR}/man/${language}/${program}.1 @ONLY)
        compress(${CMAKE_CURRENT_BINARY_DIR}/man/${language}/${program}.1 ${page})
        install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
    endforeach()
endforeach()

if(DEBIAN_PACKAGE)
    # The machine-readable copyright file, with the licence's own text (LICENSE, from its
    # permission notice on) as Debian writes a long text: each line indented, empty ones as " .".
    string(REGEX REPLACE "^Copyright \\(c\\) " "" COPYRIGHT_HOLDERS "${COPYRIGHT_LINE}")
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
    string(REGEX REPLACE "^.*\nPermission" "Permission" license "${license}")
    string(REGEX REPLACE "\n$" "" license "${license}")
    string(REPLACE "\n\n" "\n.\n" license "${license}")
    string(REPLACE "\n" "\n " license "${license}")
    set(LICENSE_TEXT " ${license}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in
                   ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright DESTINATION ${DOC_DESTINATION})
    # A native package (its version has no Debian revision): the changelog is changelog.gz.
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
                   ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.in @ONLY)
    compress(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.in
             ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz DESTINATION ${DOC_DESTINATION})
endif()

add_custom_target(documentation ALL DEPENDS ${compressed_files})

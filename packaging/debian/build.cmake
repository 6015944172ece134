# The Debian package's build (the deb preset, DEBIAN_PACKAGE): the programs compiled and linked with
# Debian's build flags, hardening included (dpkg-buildflags, from dpkg-dev, with every hardening
# feature on: bind now, fortified functions, stack protector, read-only relocations), their
# .comment sections dropped as Debian's own packages drop them, and lintian's overrides, each with
# its reason.

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
# dpkg-buildflags --get NAME, in VARIABLE; run in the source folder, which its -ffile-prefix-map
# names as ".".
function(debian_build_flag variable name)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${name}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${variable} "${flags}" PARENT_SCOPE)
endfunction()
debian_build_flag(debian_cppflags CPPFLAGS)
debian_build_flag(debian_cxxflags CXXFLAGS)
debian_build_flag(debian_ldflags LDFLAGS)
string(APPEND CMAKE_CXX_FLAGS " ${debian_cppflags} ${debian_cxxflags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_ldflags}")

# The compiler and the C library's start files each leave their name in .comment; strip keeps it.
foreach(program IN LISTS PROGRAMS)
    add_custom_command(TARGET ${program} POST_BUILD
                       COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${program}>
                       VERBATIM)
endforeach()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${DEBIAN_PACKAGE_NAME})

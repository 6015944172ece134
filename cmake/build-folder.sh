# Checks on a build folder that ./run, ./test and ./install share (sourced by them, POSIX sh), and
# the program list as the scripts read it.

# program_names: the programs' names, one a line, as programs.txt at the root lists them (the
# first field of each line that is not a comment); run from the root. sed alone: ./run needs no
# other tool (.ci/first-steps runs it with little more than sh, cmake and sed on PATH).
program_names() {
    sed -n 's/^\([^#[:space:]][^[:space:]]*\).*/\1/p' programs.txt
}

# require_cmake COMMAND: without CMake 3.25 (the presets' version) nothing else can say what is
# missing; CMake itself checks for Ninja and a C++ compiler, and names the package to install
# (CMakeLists.txt). Ubuntu 22.04's CMake is 3.22.
require_cmake() {
    version=$(cmake --version 2>/dev/null | sed -n '1s/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
    major=${version%%.*}
    minor=${version#*.}
    if [ -z "$version" ] || [ "$major" -lt 3 ] || { [ "$major" -eq 3 ] && [ "$minor" -lt 25 ]; }; then
        echo "$1: CMake 3.25 or later is missing${version:+ (this one is $version)}; on Debian 12 or Ubuntu 24.04 and later: sudo apt-get install cmake" >&2
        exit 1
    fi
}

# needs_configure FOLDER: true unless FOLDER holds a finished configuration of this clone. A
# configure that failed (a tool was missing) leaves a cache but no build.ninja, and a clone that
# was moved or copied keeps a cache that names the old place: CMake refuses to use either, so
# the callers configure afresh (cmake --fresh).
needs_configure() {
    [ -f "$1/build.ninja" ] || return 0
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null)
    ! [ -n "$home" ] || ! [ "$home/CMakeLists.txt" -ef CMakeLists.txt ]
}

# usable_build_folder COMMAND FOLDER: stops with a line that says how to mend a build folder (or
# build/ itself) that the user cannot write, left by a build run as another user.
usable_build_folder() {
    for path in build "$2" "$2/.ninja_log" "$2/CMakeCache.txt"; do
        if [ -e "$path" ] && ! [ -w "$path" ]; then
            folder=$2
            [ "$path" != build ] || folder=build
            echo "$1: $path belongs to $(stat -c %U "$path"), not to you; remove it (sudo rm -rf $folder) and try again" >&2
            exit 1
        fi
    done
}

# workflow PRESET FOLDER: cmake --workflow --preset PRESET, whose configure step builds in FOLDER,
# afresh when needs_configure says so.
workflow() {
    if needs_configure "$2"; then
        cmake --workflow --preset "$1" --fresh
    else
        cmake --workflow --preset "$1"
    fi
}

# report_build_failure COMMAND LOG: a configure that stopped for want of a tool ends with the one
# line that names it and its package (CMakeLists.txt and tests/CMakeLists.txt write it indented,
# among CMake's own lines); any other failure shows the whole log.
report_build_failure() {
    missing=$(printf '%s\n' "$2" | sed -n 's/^ \{1,\}\([^ ].* is missing.*: sudo apt-get install .*\)$/\1/p' | head -n 1)
    if [ -n "$missing" ]; then
        echo "$1: $missing" >&2
    else
        printf '%s\n' "$2" >&2
    fi
}

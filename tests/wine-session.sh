#!/bin/sh
# The Wine session in which the Windows programs run under test, so that a case costs a fraction
# of a second rather than the seconds that Wine takes to come up:
#   wine-session.sh start DIR PROGRAM...
#                               one persistent wineserver, the prefix made on first use, one warm-up
#                               run of the first PROGRAM's .exe in DIR and of the command processor
#                               (tests/CMakeLists.txt names every program of programs.txt)
#   wine-session.sh stop        ends the server, if one runs, and every Wine process of the prefix
# WINEPREFIX, WINELOADER and WINESERVER come from the environment.
set -eu

case "${1-}" in
start)
    programs=$2
    shift 2
    first=$1
    for program in "$@"; do
        if [ ! -f "$programs/$program.exe" ]; then
            echo "$programs/$program.exe is missing: cross-build first (cmake --workflow --preset windows)" >&2
            exit 1
        fi
    done
    mkdir -p "$WINEPREFIX"
    log=$WINEPREFIX/session.log
    # A server left over from an interrupted run would not be persistent.
    "$WINESERVER" -k >/dev/null 2>&1 || true
    # Nothing of Wine may keep the test's output open, or the test would not end.
    "$WINESERVER" -p </dev/null >>"$log" 2>&1
    # With no input it ends at its first question, or reads none.
    "$WINELOADER" "$programs/$first.exe" </dev/null >>"$log" 2>&1
    "$WINELOADER" cmd /c exit </dev/null >>"$log" 2>&1
    ;;
stop)
    # No server is left when a stop has already ended it (ctest --repeat runs this again).
    "$WINESERVER" -k 2>/dev/null || true
    ;;
*)
    echo "usage: wine-session.sh start PROGRAMS_DIR PROGRAM... | stop" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Runs a Windows program of the tests under Wine, headless, in a Wine prefix of the build tree:
#
#   wine_run.sh PREFIX --init            makes PREFIX ready (once; it is kept) and waits until
#                                        Wine has finished with it
#   wine_run.sh PREFIX PROGRAM [ARGS...] runs PROGRAM, exiting with its exit code
#
# The tests' first run makes the prefix, which takes Wine a while; --init does it before any
# test program starts, so that tests run in parallel never make it at the same time.
set -euo pipefail
export WINEPREFIX=$1
shift
# Wine's own messages off; no installers of Mono (.NET) or Gecko (HTML) offered when the prefix
# is made, and no menu entries written for it.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# No window is shown, whatever display the caller has: the tests need none.
unset DISPLAY WAYLAND_DISPLAY

if [ "$1" = --init ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init
    exec wineserver --wait
fi
exec wine "$@"

#!/bin/sh
# Runs a Windows program under Wine in the build's own 32-bit prefix, which is created on first
# use (that takes a while; concurrent first runs wait for it under a lock).
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko installer prompts: the programs need neither, and no display is assumed.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            wine wineboot --init >/dev/null 2>&1 || true
            wineserver --wait || true
        fi
    ) 9>"$prefix.lock"
    if [ ! -f "$prefix/system.reg" ]; then
        echo "wine-run.sh: could not create the Wine prefix $prefix" >&2
        exit 1
    fi
fi
exec wine "$@"

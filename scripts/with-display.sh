#!/usr/bin/env bash
# Runs a command on a fresh virtual display with a window manager, so that
# components put on the desktop behave as on a user's machine.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
    # The command starts only once the window manager is up: a program that
    # connects earlier misses the window properties the manager defines, and
    # the first window it makes fails with an X error.
    ready=$(mktemp -d)/ready
    openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        [ -e "$ready" ] && break
        sleep 0.1
    done
    rm -rf "$(dirname "$ready")"
    status=0
    "$@" || status=$?
    kill "$wm" 2>/dev/null || true
    exit "$status"
' with-display "$@"

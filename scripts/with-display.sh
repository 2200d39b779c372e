#!/usr/bin/env bash
# Runs a command on a fresh virtual display with a window manager, so that
# components put on the desktop behave as on a user's machine.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    status=0
    "$@" || status=$?
    kill "$wm" 2>/dev/null || true
    exit "$status"
' with-display "$@"

#!/usr/bin/env bash
# Runs a command on a private virtual X server, never on the user's own display:
# the end-to-end tests type keys into whatever window has the focus. The GL
# tests get a second server of their own (ORVANE_GL_DISPLAY): the end-to-end
# tests compare pixels of the screen, which a GL test's window must not cover.
set -euo pipefail
source "$(dirname "$0")/private-xvfb.sh"
gl_xvfb_pid=""
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; [ -n "$gl_xvfb_pid" ] && kill "$gl_xvfb_pid" 2>/dev/null || true' EXIT
unset DISPLAY
start_private_xvfb with-private-xvfb
gl_xvfb_pid="$xvfb_pid"
export ORVANE_GL_DISPLAY="$DISPLAY"
xvfb_pid=""
unset DISPLAY
start_private_xvfb with-private-xvfb
"$@"

#!/usr/bin/env bash
# Runs a command on a private virtual X server, never on the user's own display:
# the end-to-end tests type keys into whatever window has the focus.
set -euo pipefail
source "$(dirname "$0")/private-xvfb.sh"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
unset DISPLAY
start_private_xvfb with-private-xvfb
"$@"

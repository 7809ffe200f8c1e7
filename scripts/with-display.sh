#!/usr/bin/env bash
# Runs a command on the current X display, or on a private virtual X server when there is none.
set -euo pipefail
source "$(dirname "$0")/private-xvfb.sh"
if display_works; then
  exec "$@"
fi
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
start_private_xvfb with-display
"$@"

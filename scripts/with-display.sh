#!/usr/bin/env bash
# Runs a command on the current X display, or on a private virtual X server
# when there is none. The server picks a free display itself (-displayfd), so
# parallel runs never race for one, and -noreset keeps it up between clients:
# SDL opens a probe connection and reconnects at once, which a resetting
# server would refuse.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && timeout 10 xdpyinfo >/dev/null 2>&1 </dev/null; then
  exec "$@"
fi

display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -nolisten tcp -noreset \
  3>"$display_file" </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "with-display: the virtual X server did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "with-display: the virtual X server did not report its display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file" | tr -d '[:space:]')"
"$@"

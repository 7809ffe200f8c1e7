#!/usr/bin/env bash
# Runs the demo from the repository root, where cfg/ and shaders/ are.
# With a working display it just runs. Without one it starts a private virtual
# X server, runs the demo for a number of frames (ORVANE_DEMO_FRAMES, 150 by
# default), saves the last one beside the binary (build/screenshot.png) and
# prints the frame times.
# Usage: bash scripts/run-demo.sh [path/to/orvane]
set -euo pipefail

binary="${1:-build/orvane}"
if [ ! -x "$binary" ]; then
  echo "run-demo: no executable at '$binary' (build it with 'make build')" >&2
  exit 1
fi
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
screenshot="$(dirname "$binary")/screenshot.png"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

source "$root/scripts/private-xvfb.sh"
if display_works; then
  exec "$binary" </dev/null
fi

frames="${ORVANE_DEMO_FRAMES:-150}"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

# A screen of the default window size: the pointer starts at its centre, which
# is the window's, so the camera does not turn at the first pointer event.
ORVANE_XVFB_SCREEN="${ORVANE_XVFB_SCREEN:-1024x768x24}" start_private_xvfb run-demo
echo "run-demo: no display; running $frames frames on the virtual X server $DISPLAY"

rm -f "$screenshot"
status=0
# Bounded: a demo that hangs must not hold up whoever runs this.
timeout -k 5 600 "$binary" --frames "$frames" --screenshot "$screenshot" --stats </dev/null || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "run-demo: the demo did not finish its $frames frames in 10 minutes" >&2
fi
exit "$status"

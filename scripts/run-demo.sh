#!/usr/bin/env bash
# Runs the demo from the repository root, where cfg/ and shaders/ are.
# With a working display it just runs. Without one it starts a private virtual
# X server, lets the demo run a few seconds, saves a screenshot beside the
# binary (build/screenshot.png) and quits the demo with q.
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

run_seconds="${ORVANE_DEMO_SECONDS:-5}"
demo_pid=""
xvfb_pid=""
cleanup() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then kill -9 "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A screen of the default window size: the pointer starts at its centre, which
# is the window's, so the camera does not turn at the first pointer event.
ORVANE_XVFB_SCREEN="${ORVANE_XVFB_SCREEN:-1024x768x24}" start_private_xvfb run-demo
echo "run-demo: no display; running on the virtual X server $DISPLAY for ${run_seconds}s"

"$binary" </dev/null &
demo_pid=$!

# Wait, bounded, for the window before the run time starts.
geometry=""
for _ in $(seq 300); do
  kill -0 "$demo_pid" 2>/dev/null || break
  info="$(timeout 10 xwininfo -name Orvane 2>/dev/null </dev/null || true)"
  if grep -q 'Map State: IsViewable' <<<"$info"; then
    width="$(awk '/Width:/ {print $2}' <<<"$info")"
    height="$(awk '/Height:/ {print $2}' <<<"$info")"
    x="$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")"
    y="$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")"
    geometry="${width}x${height}+${x}+${y}"
    break
  fi
  sleep 0.1
done

if [ -n "$geometry" ]; then
  sleep "$run_seconds"
  rm -f "$screenshot"
  if command -v import >/dev/null 2>&1; then
    timeout 30 import -window root -crop "$geometry" +repage "$screenshot" </dev/null || true
  fi
  if [ ! -s "$screenshot" ] && command -v xwd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1; then
    timeout 30 xwd -root -silent </dev/null | timeout 30 convert xwd:- -crop "$geometry" +repage "$screenshot" || true
  fi
else
  echo "run-demo: the demo window did not appear" >&2
fi

# The demo polls the key state once a frame: hold q a moment, and repeat until
# it ends, holding longer each time in case frames are slow.
for hold in 0.15 0.3 0.5 0.8 1.2 1.6 2 2 2 2 3 3 3 3; do
  kill -0 "$demo_pid" 2>/dev/null || break
  timeout 10 xdotool keydown q </dev/null >/dev/null 2>&1 || true
  sleep "$hold"
  timeout 10 xdotool keyup q </dev/null >/dev/null 2>&1 || true
  sleep 0.5
done
if kill -0 "$demo_pid" 2>/dev/null; then
  echo "run-demo: the demo did not quit on q; stopping it" >&2
  kill -9 "$demo_pid" 2>/dev/null || true
fi
status=0
wait "$demo_pid" || status=$?
demo_pid=""

if [ -s "$screenshot" ]; then
  echo "run-demo: screenshot saved to $screenshot"
else
  echo "run-demo: no screenshot was taken" >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"

# Sourced by the scripts that need a display when there is none.
# start_private_xvfb NAME: starts Xvfb on a display it picks itself (-displayfd),
# so parallel runs never race for one, with -noreset so it stays up between
# clients (SDL opens a probe connection and reconnects at once, which a
# resetting server would refuse). Key repeat is off, so a key held down by a
# test stays one press however long it is held. Exports DISPLAY and sets xvfb_pid.
start_private_xvfb() {
  local name="$1" display_file
  display_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${ORVANE_XVFB_SCREEN:-1280x1024x24}" +extension GLX -nolisten tcp -noreset \
    3>"$display_file" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "$name: the virtual X server did not start" >&2; rm -f "$display_file"; return 1; }
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    echo "$name: the virtual X server did not report its display" >&2
    rm -f "$display_file"
    return 1
  fi
  export DISPLAY=":$(head -n1 "$display_file" | tr -d '[:space:]')"
  rm -f "$display_file"
  if ! timeout 10 xset r off </dev/null; then
    echo "$name: could not switch key repeat off on $DISPLAY (xset, from x11-xserver-utils)" >&2
    return 1
  fi
}

# True when DISPLAY names a display that answers.
display_works() {
  [ -n "${DISPLAY:-}" ] && timeout 10 xdpyinfo >/dev/null 2>&1 </dev/null
}

#!/usr/bin/env bash
# Start-up to the first frame: the demo's start-up (startup_first_frame, run in
# the repository root so it reads cfg/ and the sample content) against a bare
# SDL and GL program opening the same window, in turn, RUNS times each after a
# warm-up; prints the medians and the medians of the pairwise ratios.
#
# Two more bare programs tell the driver's share apart (startup_bare_driver):
# - the bare window plus the same shaders compiled and drawn once;
# - the bare window plus everything the driver and freeglut do for the objects
#   the demo makes: freeglut's initialisation, the render targets of the
#   configured sizes, the shaders drawn with the demo's kinds of textures.
# Our part is the first frame less that share (the program's time less the
# bare window's), over the bare window.
#
# Every program runs on a private virtual X server whose screen is the window's
# size, as `make run` does: the pointer then starts at the window's centre and
# the first frame shows the sample view, not a camera turned by the pointer.
# Usage: bench/startup/run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-11}
root=$(cd "$(dirname "$0")/../.." && pwd)
# The file has CR-LF line ends.
config() { awk -v key="$1" '$1 == key { sub(/\r$/, "", $2); print $2 }' "$root/cfg/config.txt"; }
width=$(config renderWidth); width=${width:-1024}
height=$(config renderHeight); height=${height:-768}
source "$root/scripts/private-xvfb.sh"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
unset DISPLAY
ORVANE_XVFB_SCREEN="${width}x${height}x24" start_private_xvfb startup-bench
shadowRatio=$(config fboShadowBuffersRatio); shadowRatio=${shadowRatio:-0.5}
scatterRatio=$(config fboLightScatteringRatio); scatterRatio=${scatterRatio:-2}
sizes=$(awk -v w="$width" -v h="$height" -v s="$shadowRatio" -v l="$scatterRatio" \
  'BEGIN { printf "%d %d %d %d", w / s, h / s, int(w / l), int(h / l) }')
cd "$root"
now() { date +%s%N; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ours=(); bare=(); shaders=(); driver=(); ratios=(); shaderParts=(); driverParts=()
for i in $(seq 0 "$runs"); do
  t0=$(now); "$build/bench/startup_first_frame" >/dev/null; t1=$(now)
  "$build/bench/startup_bare_window" "$width" "$height" >/dev/null; t2=$(now)
  # shellcheck disable=SC2086
  "$build/bench/startup_bare_driver" "$width" "$height" $sizes shaders >/dev/null; t3=$(now)
  # shellcheck disable=SC2086
  "$build/bench/startup_bare_driver" "$width" "$height" $sizes glut targets shaders >/dev/null; t4=$(now)
  [ "$i" -eq 0 ] && continue # warm-up
  a=$(( (t1 - t0) / 1000 )); b=$(( (t2 - t1) / 1000 )); c=$(( (t3 - t2) / 1000 )); d=$(( (t4 - t3) / 1000 ))
  ours+=("$a"); bare+=("$b"); shaders+=("$c"); driver+=("$d")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
  shaderParts+=("$(awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN { printf "%.3f", (a - (c - b)) / b }')")
  driverParts+=("$(awk -v a="$a" -v b="$b" -v d="$d" 'BEGIN { printf "%.3f", (a - (d - b)) / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
read -r sw sh lw lh <<<"$sizes"
echo "over $runs runs; window ${width}x${height}, shadow maps ${sw}x${sh}, scattering buffer ${lw}x${lh}:"
echo "  first frame:                          $(ms "$(median "${ours[@]}")") ms"
echo "  bare window:                          $(ms "$(median "${bare[@]}")") ms; first frame over it: $(median "${ratios[@]}")"
echo "  bare window + shaders:                $(ms "$(median "${shaders[@]}")") ms; our part (less the shaders' share) over the bare window: $(median "${shaderParts[@]}")"
echo "  bare window + glut, targets, shaders: $(ms "$(median "${driver[@]}")") ms; our part (less the driver's whole share) over the bare window: $(median "${driverParts[@]}")"

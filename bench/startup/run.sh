#!/usr/bin/env bash
# Start-up to the first frame: the demo's start-up (startup_first_frame, run in
# the repository root so it reads cfg/ and the sample content) against a bare
# SDL and GL program opening the same window, in turn, RUNS times each; prints
# the median wall times and the median of the pairwise ratios. A third program,
# the bare window plus the driver's compilation of the same shaders, tells the
# driver's share apart: our part is the first frame less that share.
# Usage: bench/startup/run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-11}
root=$(cd "$(dirname "$0")/../.." && pwd)
width=$(awk '$1 == "renderWidth" { print $2 }' "$root/cfg/config.txt")
height=$(awk '$1 == "renderHeight" { print $2 }' "$root/cfg/config.txt")
cd "$root"
now() { date +%s%N; }
ours=(); bare=(); ratios=(); shaders=(); ownRatios=()
for i in $(seq 0 "$runs"); do
  t0=$(now); "$build/bench/startup_first_frame" >/dev/null; t1=$(now)
  "$build/bench/startup_bare_window" "${width:-1024}" "${height:-768}" >/dev/null; t2=$(now)
  "$build/bench/startup_bare_shaders" "${width:-1024}" "${height:-768}" >/dev/null; t3=$(now)
  [ "$i" -eq 0 ] && continue # warm-up
  a=$(( (t1 - t0) / 1000 )); b=$(( (t2 - t1) / 1000 )); c=$(( (t3 - t2) / 1000 ))
  ours+=("$a"); bare+=("$b"); shaders+=("$c")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
  ownRatios+=("$(awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN { printf "%.3f", (a - (c - b)) / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "first frame: median $(median "${ours[@]}") us; bare window: median $(median "${bare[@]}") us; ratio (pairwise median): $(median "${ratios[@]}") over $runs runs"
echo "bare window with the shaders compiled and drawn once: median $(median "${shaders[@]}") us; our part (first frame less the driver's shader work) over the bare window: $(median "${ownRatios[@]}")"

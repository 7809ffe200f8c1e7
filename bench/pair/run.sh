#!/usr/bin/env bash
# Whole frames of two or more builds of the demo, in alternating rounds, on
# one scene: each build runs in its own working folder (its own shaders,
# models and config.txt, the scene shared), timed by frame_clock preloaded.
# Usage: run.sh SCENE ROUNDS NAME=SOURCE[@CONFIG LINE] ...
#   SCENE: sample (the bundled scene), crowd, far or manyN (N creatures; scenes.py)
#   SOURCE: a source folder with its models/ generated and build/orvane built
# Run on a private X server under the bench lock:
#   ORVANE_XVFB_SCREEN=1024x768x24 flock /work/bench.lock bash scripts/with-private-xvfb.sh \
#     bench/pair/run.sh crowd 5 base=/work/wt/base57 now=.
# The screen as large as the window: on a larger one the pointer starts off
# the window's centre and the first frames turn the camera towards it.
# Prints one line a run, then each build's median and the median of the
# rounds' ratios to the first build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
clock="${FRAME_CLOCK:-$here/../../build/bench/libframe_clock.so}"
scene="$1"; rounds="$2"; shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
names=()
for entry in "$@"; do
  name="${entry%%=*}"; rest="${entry#*=}"; source="${rest%%@*}"; extra=""
  [ "$rest" != "$source" ] && extra="${rest#*@}"
  source="$(cd "$source" && pwd)"
  dir="$work/$name"; mkdir -p "$dir/cfg"
  ln -s "$source/shaders" "$dir/shaders"; ln -s "$source/models" "$dir/models"
  cp "$source/cfg/config.txt" "$dir/cfg/config.txt"
  [ -n "$extra" ] && printf '%s\n' "$extra" >> "$dir/cfg/config.txt"
  if [ "$scene" = sample ]; then cp "$source/cfg/scene.txt" "$dir/cfg/scene.txt"
  elif [ "${scene#many}" != "$scene" ]; then python3 "$here/scenes.py" many "${scene#many}" > "$dir/cfg/scene.txt"
  else python3 "$here/scenes.py" "$scene" > "$dir/cfg/scene.txt"; fi
  echo "$source/build/orvane" > "$dir/binary"
  names+=("$name")
done
for r in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    dir="$work/$name"
    line=$(cd "$dir" && ORVANE_CLOCK_WARMUP="${WARMUP:-5}" ORVANE_CLOCK_FRAMES="${FRAMES:-20}" LD_PRELOAD="$clock" \
           timeout 600 "$(cat binary)" 2>&1 >/dev/null | grep frame_clock || echo "frame_clock: failed")
    echo "round $r $name $line"
  done
done | tee "$work/runs"
python3 - "$work/runs" "${names[@]}" <<'PY'
import re, statistics, sys
runs, names = sys.argv[1], sys.argv[2:]
times = {}
resident = {}
for line in open(runs):
    m = re.match(r"round (\d+) (\S+) frame_clock: \d+ frames, median ([0-9.]+) ms, p90 [0-9.]+ ms, resident (\d+)", line)
    if m:
        times.setdefault(m.group(2), {})[int(m.group(1))] = float(m.group(3))
        resident.setdefault(m.group(2), []).append(int(m.group(4)))
first = times.get(names[0], {})
for name in names:
    t = times.get(name, {})
    ratios = [t[r] / first[r] for r in t if r in first]
    print("%-12s median %7.2f ms over %d rounds; ratio to %s: median %.3f (rounds %s); resident %d kB" % (
        name, statistics.median(t.values()) if t else 0, len(t), names[0],
        statistics.median(ratios) if ratios else 0, " ".join("%.3f" % x for x in ratios),
        statistics.median(resident.get(name, [0]))))
PY

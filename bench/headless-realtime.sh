#!/usr/bin/env bash
# The windowless runner's real-time factor: simulated seconds per second of wall time, from the
# summary.json of real runs of robotnav-headless, pinned to one core with its controller. On the
# bundled map and on an open floor (a 600 x 600 map of blue 0, where every ray takes all its 200
# samples), with the robot turning on the spot (so it stays on open ground):
#   - without a controller, the keys from a drive file;
#   - with a controller answering every step: steady_controller (bench/steady_controller.c, what
#     the pipe itself costs) and a minimal Python loop (what a Python controller cannot avoid);
#   - with the example explorer at the wheel (bundled map only).
# Prints a table and writes it to BUILD/results/headless.md (./bench.sh --record commits it).
#   bench/headless-realtime.sh [BUILD]     BUILD holds robotnav-headless and steady_controller
#                                          (default build-bench, which ./bench.sh builds)
# RUNS (default 3) runs of SECONDS (default 300) simulated seconds each; the table takes medians.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
runner=$build/robotnav-headless
runs=${RUNS:-3}
seconds=${SECONDS_EACH:-300}
for program in "$runner" "$build/steady_controller"; do
    [ -x "$program" ] || { echo "headless-realtime.sh: no $program; build it first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 600x600 xc:black "$work/open.png"
printf '0 ul\n' >"$work/spin.txt"
answer="python3 -c 'import sys
for line in sys.stdin:
    sys.stdout.write(\"ul\\n\")
    sys.stdout.flush()'"
explorer="python3 '$here/examples/explorer.py'"

# One core, the last one: the runner and its controller share it.
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$(($(nproc) - 1))"); fi

# factor MAP ARGUMENTS...: the median real-time factor of RUNS runs.
factor() {
    local map=$1 run
    shift
    for ((run = 0; run < runs; run++)); do
        "${pin[@]}" "$runner" "$@" --seconds "$seconds" --out "$work/out" "$map" >/dev/null
        python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["realtime_factor"])' \
            "$work/out/summary.json"
    done | sort -g | awk '{ f[NR] = $1 } END { print f[int((NR + 1) / 2)] }'
}

bundled=$here/maps/sensors.jpg
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
rows=()
for map in bundled open; do
    file=$bundled
    [ "$map" = open ] && file=$work/open.png
    alone=$(factor "$file" --drive "$work/spin.txt")
    steady=$(factor "$file" --controller "'$build/steady_controller'")
    python=$(factor "$file" --controller "$answer")
    cost() { awk -v a="$alone" -v p="$1" 'BEGIN { printf "%.0f %%", (1 - p / a) * 100 }'; }
    rows+=("| $map | $alone | $steady ($(cost "$steady")) | $python ($(cost "$python")) |")
done
explored=$(factor "$bundled" --controller "$explorer")

mkdir -p "$build/results"
{
    echo "Machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //');"
    echo "load average $load_before before, $(cut -d ' ' -f 1-3 /proc/loadavg) after; one core"
    echo "(${pin[*]:-not pinned}); medians of $runs runs of $seconds simulated seconds; $(date -u +%Y-%m-%d)"
    echo
    echo "Real-time factors; in brackets the share of the speed the exchange takes."
    echo
    echo "| map | no controller | steady_controller every step | minimal Python loop every step |"
    echo "|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    echo
    echo "The example explorer at the wheel on the bundled map: $explored times real time."
} >"$build/results/headless.md"
cat "$build/results/headless.md"

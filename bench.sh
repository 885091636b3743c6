#!/usr/bin/env bash
# Sets up, builds the benchmarks (Release, in build-bench/) and runs them: the robot step, the
# texture bytes and the world's construction, each against its baseline, then prints a summary
# with the ratios and writes it to bench/results/benchmarks.md; then times the windowless runner
# (bench/headless-realtime.sh, into bench/results/headless.md).
#   ./bench.sh [benchmark flags]     e.g. ./bench.sh --benchmark_filter=step
# REPETITIONS (default 5) sets how many times each benchmark runs; the summary takes medians.
# Whole frames are measured apart, by scripts/bench-frames.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
build=$here/build-bench
repetitions=${REPETITIONS:-5}

scripts/setup.sh bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DROBOTNAV_BENCHMARKS=ON \
    -DROBOTNAV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target robotnav_bench reference_frame robotnav-headless \
    steady_controller >/dev/null

# Construction inputs: the same plan at two sizes, made afresh, so that every run decodes the
# same bytes.
mkdir -p "$build/maps"
for edge in 600 4096; do bench/make-map.sh "$edge" "$build/maps/plan-$edge.jpg"; done
bundled=()
[ -f maps/sensors.jpg ] && bundled=(--bundled-map="$here/maps/sensors.jpg")

json=$build/benchmarks.json
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
"$build/robotnav_bench" "${bundled[@]}" \
    --jpeg="$build/maps/plan-600.jpg" --jpeg="$build/maps/plan-4096.jpg" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "$@"

# The summary: medians of the repetitions, each operation beside its baseline.
summary=$(jq -r -f bench/summary.jq "$json")
machine="Machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //')"
mkdir -p bench/results
{
    echo "$machine; load average $load_before before, $(cut -d ' ' -f 1-3 /proc/loadavg) after;"
    echo "medians of $repetitions repetitions of the CPU time; $(date -u +%Y-%m-%d)"
    echo
    echo "$summary"
} >bench/results/benchmarks.md
echo
cat bench/results/benchmarks.md

# The windowless runner's real-time factor, from whole runs of the program.
echo
bench/headless-realtime.sh "$build"

#!/usr/bin/env bash
# Sets up, builds the benchmarks (Release, in build-bench/) and runs them: the robot step, the
# texture bytes and the world's construction, each against its baseline, then prints a summary
# with the ratios and writes it to build-bench/results/benchmarks.md; then times the windowless
# runner (bench/headless-realtime.sh, into build-bench/results/headless.md) and the sweep's
# throughput against the runs at a time (bench/sweep-throughput.sh, sweep.md), and robotnav-map's
# peak memory on large PGM maps against their bytes (bench/converter-memory.sh, converter.md).
# With --record the summaries also become the committed ones in bench/results/.
#   ./bench.sh [--record] [benchmark flags]     e.g. ./bench.sh --benchmark_filter=step
# REPETITIONS (default 5) sets how many times each benchmark runs; the summary takes medians.
# Whole frames are measured apart, by scripts/bench-frames.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
build=$here/build-bench
repetitions=${REPETITIONS:-5}
record=
flags=()
for argument in "$@"; do
    if [ "$argument" = --record ]; then record=1; else flags+=("$argument"); fi
done

scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target robotnav_bench reference_frame robotnav-headless \
    robotnav-sweep robotnav-map steady_controller >/dev/null

# Construction inputs: the same plan at two sizes, made afresh, so that every run decodes the
# same bytes; and the step's maps: the plan drawn losslessly at three sizes.
mkdir -p "$build/maps"
for edge in 600 4096; do scripts/make-map.sh "$build/maps/plan-$edge.jpg" "$edge" >/dev/null; done
plans=()
for edge in 600 1200 2400; do
    scripts/make-map.sh "$build/maps/plan-$edge.png" "$edge" >/dev/null
    plans+=(--plan="$build/maps/plan-$edge.png")
done
bundled=()
[ -f maps/sensors.jpg ] && bundled=(--bundled-map="$here/maps/sensors.jpg")

json=$build/benchmarks.json
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
"$build/robotnav_bench" "${bundled[@]}" "${plans[@]}" \
    --jpeg="$build/maps/plan-600.jpg" --jpeg="$build/maps/plan-4096.jpg" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "${flags[@]}"

# The summary: medians of the repetitions, each operation beside its baseline.
summary=$(jq -r -f bench/summary.jq "$json")
machine="Machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //')"
results=$build/results
mkdir -p "$results"
{
    echo "$machine; load average $load_before before, $(cut -d ' ' -f 1-3 /proc/loadavg) after;"
    echo "medians of $repetitions repetitions of the CPU time; $(date -u +%Y-%m-%d)"
    if [ "$(jq -r .context.library_build_type "$json")" = debug ]; then
        echo
        echo "The benchmark library's \"***WARNING*** Library was built as DEBUG\" is about the"
        echo "library as the distribution's package builds it (without NDEBUG), not about what is"
        echo "measured: the code under measurement and each benchmark's timing loop, which the"
        echo "library's header puts in the benchmark itself, are built in Release here."
    fi
    echo
    echo "$summary"
} >"$results/benchmarks.md"
echo
cat "$results/benchmarks.md"

# The windowless runner's real-time factor, from whole runs of the program.
echo
bench/headless-realtime.sh "$build"
# Many runs at once: the sweep's throughput against the runs at a time.
echo
bench/sweep-throughput.sh "$build"
# The converter's memory on large maps, against the maps' own bytes.
echo
bench/converter-memory.sh "$build"
if [ -n "$record" ]; then
    cp "$results/benchmarks.md" "$results/headless.md" "$results/sweep.md" \
        "$results/converter.md" bench/results/
    echo "recorded: bench/results/benchmarks.md, headless.md, sweep.md and converter.md"
else
    echo "summaries: $results/benchmarks.md, $results/headless.md, $results/sweep.md and"
    echo "$results/converter.md (--record also writes them into bench/results/)"
fi

#!/usr/bin/env bash
# The sweep's throughput against the number of runs at a time: for J = 1, 2, 4, 8 and the number
# of cores, a sweep of 2 x J runs of robotnav-sweep (each robotnav-headless turning on the spot on
# the bundled map, from the drive file alone), its simulated seconds per second of wall time
# against J times one run's (the J = 1 sweep's), all in one run of this script. Prints a table
# and writes it to BUILD/results/sweep.md (./bench.sh --record commits it), with the machine's load
# before and after, since other work on the cores takes from the higher J.
#   bench/sweep-throughput.sh [BUILD]    BUILD holds robotnav-sweep and robotnav-headless
#                                        (default build-bench, which ./bench.sh builds)
# REPEATS (default 3) sweeps of each J, the table taking medians; SECONDS_EACH (default 120)
# simulated seconds a run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
sweep=$build/robotnav-sweep
repeats=${REPEATS:-3}
seconds=${SECONDS_EACH:-120}
for program in "$sweep" "$build/robotnav-headless"; do
    [ -x "$program" ] || { echo "sweep-throughput.sh: no $program; build it first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '0 ul\n' >"$work/spin.txt"
cores=$(nproc)
jobs_list=$(printf '%s\n' 1 2 4 8 "$cores" | sort -n -u)

# throughput J: the median over REPEATS sweeps of 2 x J runs of simulated seconds per wall second.
throughput() {
    local jobs=$1 repeat start end
    for repeat in $(seq "$repeats"); do
        rm -rf "$work/sweep"
        start=$(date +%s.%N)
        "$sweep" --runs $((2 * jobs)) --jobs "$jobs" --seconds "$seconds" --drive "$work/spin.txt" \
            --out "$work/sweep" "$here/maps/sensors.jpg" >/dev/null
        end=$(date +%s.%N)
        awk -v s="$seconds" -v n=$((2 * jobs)) -v a="$start" -v b="$end" \
            'BEGIN { printf "%.1f\n", s * n / (b - a) }'
    done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
declare -A measured
for jobs in $jobs_list; do measured[$jobs]=$(throughput "$jobs"); done
load_after=$(cut -d ' ' -f 1-3 /proc/loadavg)
one=${measured[1]}
mkdir -p "$build/results"
{
    echo "Sweep throughput: 2 x J runs of $seconds simulated seconds each (the bundled map, turning"
    echo "on the spot, no controller), medians of $repeats sweeps; $cores cores"
    echo "($(lscpu 2>/dev/null | awk -F: '/^Model name/ { gsub(/^ +/, "", $2); print $2 }'))."
    echo "Load average (1, 5, 15 min) before: $load_before; after: $load_after."
    echo
    echo "| J | simulated s per wall s | J x one run's | ratio |"
    echo "|---|---|---|---|"
    for jobs in $jobs_list; do
        awk -v j="$jobs" -v t="${measured[$jobs]}" -v one="$one" \
            'BEGIN { printf "| %d | %.0f | %.0f | %.2f |\n", j, t, j * one, t / (j * one) }'
    done
} >"$build/results/sweep.md"
cat "$build/results/sweep.md"

#!/usr/bin/env bash
# Sets up, builds the Python module in Release (preset "bench", build-bench/) and measures it
# (bench/python_step.py): World.step from Python against the C++ step, ExploreEnv.step, and
# VectorEnv's scaling over threads. Writes build-bench/results/python.md; with --record also
# the committed bench/results/python.md. With --load, VectorEnv's throughput on quiet cores and
# beside a busy loop on each core against independent processes' (bench/vector_load.py,
# results/vector-load.md) instead; with --team, TeamExploreEnv.step against the team's C++ step
# and TeamVectorEnv's scaling (bench/team_step.py, results/python-team.md). --cores LIST runs
# the measure on those cores alone (taskset -c LIST), its threads, processes and loads with it.
#   bench/python-bench.sh [--record] [--load | --team] [--cores LIST] [MAP] [--rounds R]
#                         [--robots N]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
record=
script=python_step.py
result=python.md
arguments=()
pin=()
while [ $# -gt 0 ]; do
    argument=$1
    shift
    case $argument in
        --record) record=1 ;;
        --cores)
            [ $# -gt 0 ] || { echo "--cores needs a list of cores, as taskset -c takes" >&2; exit 2; }
            pin=(taskset -c "$1")
            shift
            ;;
        --load) script=vector_load.py result=vector-load.md ;;
        --team) script=team_step.py result=python-team.md ;;
        *) arguments+=("$argument") ;;
    esac
done

scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-6}" --target robotnav_python >/dev/null
mkdir -p build-bench/results
PYTHONPATH=build-bench/python PYTHONDONTWRITEBYTECODE=1 "${pin[@]}" /usr/bin/python3 "bench/$script" \
    "${arguments[@]}" | tee "build-bench/results/$result"
if [ -n "$record" ]; then
    cp "build-bench/results/$result" "bench/results/$result"
    echo "recorded: bench/results/$result"
fi

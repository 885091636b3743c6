#!/usr/bin/env bash
# Sets up, builds the Python module in Release (preset "bench", build-bench/) and measures it
# (bench/python_step.py): World.step from Python against the C++ step, ExploreEnv.step, and
# VectorEnv's scaling over threads. Writes build-bench/results/python.md; with --record also
# the committed bench/results/python.md.
#   bench/python-bench.sh [--record] [MAP] [--rounds R]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
record=
arguments=()
for argument in "$@"; do
    if [ "$argument" = --record ]; then record=1; else arguments+=("$argument"); fi
done

scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-6}" --target robotnav_python >/dev/null
mkdir -p build-bench/results
PYTHONPATH=build-bench/python PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/python_step.py \
    "${arguments[@]}" | tee build-bench/results/python.md
if [ -n "$record" ]; then
    cp build-bench/results/python.md bench/results/python.md
    echo "recorded: bench/results/python.md"
fi

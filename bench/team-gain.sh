#!/usr/bin/env bash
# What a team gains over one robot on the bundled map, for two methods at the wheels: the example
# explorer (one process a robot, each alone with its own view) and the frontier explorer as the
# team's controller (one grid and one list of frontiers for the team). 8 seeds, 1, 2 and 3 robots
# from random starts, SECONDS_EACH (default 300) simulated seconds; the median over the seeds of
# the team's reachable share at every second, a line for each method and team size, in
# BUILD/results/team-gain.tsv and the plot docs/team-gain.png (gnuplot); and the medians of the
# final share, the time to 0.9 of the floor and the overlap in BUILD/results/team-gain.md. With
# FRONTIER_OPTIONS, options of robotnav-frontier separated by commas (say "--claim-radius 0.4,
# --reassign-every 0"), the frontier teams of 2 and 3 robots again with each, in a second table.
#   bench/team-gain.sh [BUILD]    BUILD holds robotnav-headless and robotnav-frontier (default
#                                 build-bench); JOBS runs at a time (default: the cores)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
headless=$build/robotnav-headless
frontier=$build/robotnav-frontier
seconds=${SECONDS_EACH:-300}
for program in "$headless" "$frontier"; do
    [ -x "$program" ] || { echo "team-gain.sh: no $program; build it first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A run: the method (frontier@K: the frontier explorer with the K-th of FRONTIER_OPTIONS, from 1),
# the robots, the seed.
export FRONTIER_OPTIONS=${FRONTIER_OPTIONS:-}
variants=$(printf '%s' "$FRONTIER_OPTIONS" | tr , '\n' | grep -c . || true)
{
    for method in explorer frontier; do
        for robots in 1 2 3; do
            for seed in 1 2 3 4 5 6 7 8; do echo "$method $robots $seed"; done
        done
    done
    for variant in $(seq "$variants"); do
        for robots in 2 3; do
            for seed in 1 2 3 4 5 6 7 8; do echo "frontier@$variant $robots $seed"; done
        done
    done
} | xargs -P "${JOBS:-$(nproc)}" -n 3 sh -c '
    case "$5" in
        explorer) wheel="--controller"; program="python3 $1/examples/explorer.py" ;;
        frontier@*) wheel="--team-controller"
            program="$2 $(printf "%s" "$FRONTIER_OPTIONS" | tr , "\n" | sed -n "${5#frontier@}p")" ;;
        *) wheel="--team-controller"; program="$2" ;;
    esac
    "$0" --robots "$6" --start random --seed "$7" "$wheel" "$program" --seconds "$3" \
        --out "$4/$5-$6-$7" "$1/maps/sensors.jpg" >/dev/null' \
    "$headless" "$here" "$frontier" "$seconds" "$work" ||
    { echo "team-gain.sh: a run failed" >&2; exit 1; }

mkdir -p "$build/results"
table=$build/results/team-gain.tsv
report=$build/results/team-gain.md
python3 - "$work" "$table" "$report" "$seconds" "$FRONTIER_OPTIONS" <<'PY'
import csv, json, statistics, sys
work, table, report, seconds = sys.argv[1:5]
variants = [v.strip() for v in sys.argv[5].split(",") if v.strip()]
methods = {"explorer": "examples/explorer.py, a process a robot",
           "frontier": "robotnav-frontier, the team's controller"}
columns = [(m, r) for m in methods for r in (1, 2, 3)]
shares, ends = {}, {}
def late(s):  # a run that never reached 0.9 is later than any that did
    reached = s["seconds_to_share"]["0.9"]
    return float("inf") if reached is None else reached
def to90(summaries):
    times = [late(x) for x in summaries]
    median = statistics.median(times)
    there = sum(t != float("inf") for t in times)
    return f"{'never' if median == float('inf') else f'{median:.1f} s'} ({there} of 8)"
def summaries(method, robots):
    return [json.load(open(f"{work}/{method}-{robots}-{seed}/summary.json")) for seed in range(1, 9)]
for method, robots in columns:
    runs = []
    for seed in range(1, 9):
        with open(f"{work}/{method}-{robots}-{seed}/coverage.csv") as f:
            runs.append({row["time"]: float(row["reachable_seen_share"]) for row in csv.DictReader(f)})
    shares[method, robots] = {t: statistics.median(run[t] for run in runs) for t in runs[0]}
    ends[method, robots] = summaries(method, robots)
with open(table, "w") as out:
    out.write("time\t" + "\t".join(f"{m}_{r}" for m, r in columns) + "\n")
    for t in sorted(shares[columns[0]], key=float):
        out.write(f"{t}\t" + "\t".join(f"{shares[c][t]:.4f}" for c in columns) + "\n")

with open(report, "w") as out:
    out.write(f"# What a team gains: 8 seeds, {seconds} simulated seconds, the bundled map\n\n")
    out.write("Medians over seeds 1 to 8 (random starts, the same starts for both methods).\n\n")
    out.write("| method | robots | share at 60 s | at 120 s | at the end | seconds to 0.9 (runs there) | overlap | collisions |\n")
    out.write("|---|---|---|---|---|---|---|---|\n")
    for method, robots in columns:
        s, line = ends[method, robots], shares[method, robots]
        overlap = "" if robots == 1 else f"{statistics.median(x['overlap'] for x in s):.3f}"
        out.write(f"| {methods[method]} | {robots} | {line['60.00']:.3f} | {line['120.00']:.3f} | "
                  f"{statistics.median(x['reachable_seen_share'] for x in s):.3f} | {to90(s)} | "
                  f"{overlap} | {statistics.median(x['collisions'] for x in s):g} |\n")
    if variants:
        out.write("\nThe frontier teams with other options of robotnav-frontier (the defaults are "
                  "the first table's):\n\n")
        out.write("| robots | options | seconds to 0.9 (runs there) | overlap | collisions |\n")
        out.write("|---|---|---|---|---|\n")
        for robots in (2, 3):
            for k, options in enumerate(["(the defaults)"] + variants):
                s = ends["frontier", robots] if k == 0 else summaries(f"frontier@{k}", robots)
                out.write(f"| {robots} | `{options}` | {to90(s)} | "
                          f"{statistics.median(x['overlap'] for x in s):.3f} | "
                          f"{statistics.median(x['collisions'] for x in s):g} |\n")
PY
gnuplot <<GP
set terminal pngcairo size 960,460
set output "$here/docs/team-gain.png"
set xlabel "simulated seconds"
set ylabel "reachable floor seen (median of 8 seeds)"
set key outside right top
set grid
set yrange [0:1]
plot "$table" using 1:2 with lines lw 2 dt 2 lc rgb "#1f77b4" title "explorer.py, 1 robot", \
     "" using 1:3 with lines lw 2 dt 2 lc rgb "#ff7f0e" title "explorer.py, 2 robots", \
     "" using 1:4 with lines lw 2 dt 2 lc rgb "#2ca02c" title "explorer.py, 3 robots", \
     "" using 1:5 with lines lw 2 lc rgb "#1f77b4" title "frontier, 1 robot", \
     "" using 1:6 with lines lw 2 lc rgb "#ff7f0e" title "frontier, 2 robots", \
     "" using 1:7 with lines lw 2 lc rgb "#2ca02c" title "frontier, 3 robots"
GP
cat "$report"

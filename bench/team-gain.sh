#!/usr/bin/env bash
# What a team gains over one robot on the bundled map: 8 seeds, 1, 2 and 3 robots, every robot
# driven by the example explorer from random starts for SECONDS_EACH (default 300) simulated
# seconds; the median over the seeds of the team's reachable share at every second, one line
# for each team size, in BUILD/results/team-gain.tsv and the plot docs/team-gain.png (gnuplot).
#   bench/team-gain.sh [BUILD]    BUILD holds robotnav-headless (default build-bench); JOBS runs
#                                 at a time (default: the cores)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
headless=$build/robotnav-headless
seconds=${SECONDS_EACH:-300}
[ -x "$headless" ] || { echo "team-gain.sh: no $headless; build it first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for robots in 1 2 3; do
    for seed in 1 2 3 4 5 6 7 8; do
        echo "$robots $seed"
    done
done | xargs -P "${JOBS:-$(nproc)}" -n 2 sh -c '"$0" --robots "$4" --start random --seed "$5" \
    --controller "python3 $1/examples/explorer.py" --seconds "$2" --out "$3/$4-$5" \
    "$1/maps/sensors.jpg" >/dev/null' "$headless" "$here" "$seconds" "$work" ||
    { echo "team-gain.sh: a run failed" >&2; exit 1; }

mkdir -p "$build/results"
table=$build/results/team-gain.tsv
# time, then the median reachable share of 1, 2 and 3 robots (column 6 of coverage.csv).
python3 - "$work" "$table" <<'PY'
import csv, statistics, sys
work, table = sys.argv[1], sys.argv[2]
shares = {}
for robots in (1, 2, 3):
    runs = []
    for seed in range(1, 9):
        with open(f"{work}/{robots}-{seed}/coverage.csv") as f:
            runs.append({row["time"]: float(row["reachable_seen_share"]) for row in csv.DictReader(f)})
    shares[robots] = {t: statistics.median(run[t] for run in runs) for t in runs[0]}
with open(table, "w") as out:
    out.write("time\tone\ttwo\tthree\n")
    for t in sorted(shares[1], key=float):
        out.write(f"{t}\t" + "\t".join(f"{shares[r][t]:.4f}" for r in (1, 2, 3)) + "\n")
PY
gnuplot <<GP
set terminal pngcairo size 720,420
set output "$here/docs/team-gain.png"
set xlabel "simulated seconds"
set ylabel "reachable floor seen (median of 8 seeds)"
set key bottom right
set grid
plot "$table" using 1:2 with lines lw 2 title "1 robot", \
     "" using 1:3 with lines lw 2 title "2 robots", \
     "" using 1:4 with lines lw 2 title "3 robots"
GP
awk -F'\t' 'NR == 1 || $1 == "60.00" || $1 == "120.00" || $1 == "300.00"' "$table"

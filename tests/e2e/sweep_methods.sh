#!/usr/bin/env bash
# robotnav-sweep with named methods, as a researcher meets it: three controllers (one that holds
# fixed keys, the random driver, one whose first run fails) from the same starts on two small
# maps; the rows, the groups, the comparison and the paired counts and p-values worked out again
# here from the run folders; the plot in both formats; the same runs listed, spread by GNU
# parallel and collected; --resume; a team's methods, one program for the team and a process a
# robot; and bad method names refused before anything is made.
source "$(dirname "$0")/headless_lib.sh"
: "${ROBOTNAV_SWEEP:?path of the robotnav-sweep program}"

# 80 x 80 cells, an open floor with a wall across the middle, a door at its left end; and 60 x 60
# with a block in the middle.
ROOMS=$H_DIR/two-rooms.png
make_map "$ROOMS" -size 80x80 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 20,38 79,41'
BLOCK=$H_DIR/block.png
make_map "$BLOCK" -size 60x60 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 25,25 34,34'
printf '#!/bin/sh\nwhile read -r line; do echo uo; done\n' >"$H_DIR/steady.sh"
# The first run started ends at once (a controller fault); the others turn on the spot.
printf '#!/bin/sh\nmkdir "%s/once" 2>/dev/null && exit 0\nwhile read -r line; do echo ul; done\n' \
    "$H_DIR" >"$H_DIR/flaky.sh"
RANDOM_DRIVER="python3 $ROBOTNAV_SOURCE/examples/random_driver.py"
METHODS=(--method "steady=sh $H_DIR/steady.sh" --method "random=$RANDOM_DRIVER"
         --method "flaky=sh $H_DIR/flaky.sh")

# check_methods DIR: DIR's tables against its run folders DIR/<method>/<map>/<seed>/: a row a
# run with its method, the same start for a seed whatever the method, sweep.json's groups and
# pairs, comparison.csv's medians and quartiles and comparison.md's rows, all worked out again.
check_methods() {
    python3 - "$1" <<'PY' || fail "the tables of $1 do not match its runs"
import csv, json, math, os, statistics, sys
from fractions import Fraction
from math import comb
folder = sys.argv[1]
methods, maps, seeds = ["steady", "random", "flaky"], ["two-rooms", "block"], ["1", "2", "3"]
rows = list(csv.DictReader(open(os.path.join(folder, "sweep.csv"))))
assert list(rows[0])[:3] == ["method", "map", "seed"], list(rows[0])
assert [(r["method"], r["map"], r["seed"]) for r in rows] == \
    [(m, p, s) for m in methods for p in maps for s in seeds], rows
for row in rows:
    run = os.path.join(folder, row["method"], row["map"], row["seed"])
    if row["ended"].startswith("failed"):
        continue
    summary = json.load(open(os.path.join(run, "summary.json")))
    assert row["ended"] == summary["ended"], row
    assert float(row["reachable_seen_share"]) == summary["reachable_seen_share"], row
    assert [float(row["start_" + k]) for k in ("x", "y", "deg")] == summary["start"], row
# Paired: a seed's start is the same for every method.
for p in maps:
    for s in seeds:
        starts = {tuple(r[k] for k in ("start_x", "start_y", "start_deg"))
                  for r in rows if r["map"] == p and r["seed"] == s and r["start_x"]}
        assert len(starts) == 1, (p, s, starts)
flaky = [r for r in rows if r["method"] == "flaky" and r["ended"] != "completed"]
assert [(r["map"], r["seed"]) for r in flaky] == [("two-rooms", "1")], flaky
assert flaky[0]["ended"].startswith("controller fault at step 0"), flaky

def done(method, map_):
    return {r["seed"]: r for r in rows
            if r["method"] == method and r["map"] == map_ and r["ended"] == "completed"}

def quartiles(values):
    if len(values) == 1:
        return [values[0]] * 3
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return [q2, q1, q3]

tables = json.load(open(os.path.join(folder, "sweep.json")))
assert [m["name"] for m in tables["settings"]["methods"]] == methods, tables["settings"]
assert tables["settings"]["methods"][1]["command"].endswith("examples/random_driver.py")
assert [(g["method"], g["map"]) for g in tables["maps"]] == [(m, p) for m in methods for p in maps]
comparison = list(csv.DictReader(open(os.path.join(folder, "comparison.csv"))))
assert [(r["method"], r["map"]) for r in comparison] == [(m, p) for m in methods for p in maps]
for row in comparison:
    completed = done(row["method"], row["map"])
    assert int(row["runs"]) == 3 and int(row["completed"]) == len(completed), row
    for column in ("reachable_seen_share", "path_length", "collisions"):
        expected = quartiles([float(r[column]) for r in completed.values()])
        got = [float(row[column + s]) for s in ("_median", "_q1", "_q3")]
        assert all(math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)
                   for a, b in zip(got, expected)), (row, column, got, expected)

# The pairs: ahead, behind and ties of the final share on the starts both completed, and the
# exact two-sided sign test of them.
def sign_test(ahead, behind):
    n, k = ahead + behind, min(ahead, behind)
    return float(min(Fraction(1), Fraction(2 * sum(comb(n, i) for i in range(k + 1)), 2 ** n)))

md = open(os.path.join(folder, "comparison.md")).read()
pairs = iter(tables["pairs"])
for a in range(len(methods)):
    for b in range(a + 1, len(methods)):
        total = [0, 0, 0, 0]
        for p in maps + [None]:
            pair = next(pairs)
            assert (pair["first"], pair["second"], pair["map"]) == (methods[a], methods[b], p)
            if p is None:
                compared, ahead, behind, ties = total
            else:
                first, second = done(methods[a], p), done(methods[b], p)
                both = [s for s in seeds if s in first and s in second]
                diff = [float(first[s]["reachable_seen_share"]) -
                        float(second[s]["reachable_seen_share"]) for s in both]
                compared, ahead = len(both), sum(d > 0 for d in diff)
                behind, ties = sum(d < 0 for d in diff), sum(d == 0 for d in diff)
                total = [t + v for t, v in zip(total, (compared, ahead, behind, ties))]
            assert (pair["compared"], pair["ahead"], pair["behind"], pair["ties"]) == \
                (compared, ahead, behind, ties), pair
            assert pair["starts"] == (3 if p else 6), pair
            assert math.isclose(pair["sign_test_p"], sign_test(ahead, behind), rel_tol=1e-12)
            line = "| %s | %s | %s | %d of %d | %d | %d | %d | %.3g |" % (
                methods[a], methods[b], p or "all maps", compared, pair["starts"], ahead,
                behind, ties, pair["sign_test_p"])
            assert line in md, (line, md)
assert "| flaky | 2 of 3 (1 failed) | 3 of 3 |" in md, md
PY
    check_plot "$1" "steady, two-rooms (3)" "random, block (3)" "flaky, two-rooms (2)"
}

note "three methods from the same starts on two maps"
run_sweep sweep --runs 3 --jobs 1 --seconds 2 "${METHODS[@]}" --out "$H_DIR/sweep" "$ROOMS" "$BLOCK"
[ "$STATUS" -eq 1 ] || fail "a sweep with a failed run ended with $STATUS: $(cat "$H_DIR/sweep.stderr")"
check_methods "$H_DIR/sweep"
[ "$(ls "$H_DIR/sweep" | tr '\n' ' ')" = "comparison.csv comparison.md coverage.png coverage.svg flaky random settings.json steady sweep.csv sweep.json " ] ||
    fail "the sweep's folder: $(ls "$H_DIR/sweep")"
grep -qx '\[1/18\] steady two-rooms seed 1: completed' "$H_DIR/sweep.stdout" &&
    tail -n 1 "$H_DIR/sweep.stdout" | grep -qx "18 runs: 17 completed, 1 failed; outputs in $H_DIR/sweep" ||
    fail "the sweep's lines: $(cat "$H_DIR/sweep.stdout")"
# A method's run is the runner's own run with that controller.
run_headless alone --start random --seed 3 --seconds 2 --controller "$RANDOM_DRIVER" \
    --out "$H_DIR/alone" "$BLOCK"
cmp -s "$H_DIR/alone/track.csv" "$H_DIR/sweep/random/block/3/track.csv" ||
    fail "seed 3's random run in the sweep is not the runner's own"

note "--collect of the same folder, and of its runs made from a list by GNU parallel"
cp "$H_DIR/sweep/comparison.md" "$H_DIR/comparison-before.md"
run_sweep collect --collect "$H_DIR/sweep"
[ "$STATUS" -eq 1 ] && [ ! -s "$H_DIR/collect.stderr" ] ||
    fail "--collect ended with $STATUS: $(cat "$H_DIR/collect.stderr")"
check_methods "$H_DIR/sweep"
cmp -s "$H_DIR/sweep/comparison.md" "$H_DIR/comparison-before.md" || fail "--collect compared otherwise"
run_sweep list --list --runs 3 --seconds 2 "${METHODS[@]}" --out "$H_DIR/spread" "$ROOMS" "$BLOCK"
[ "$STATUS" -eq 0 ] && [ "$(wc -l <"$H_DIR/list.stdout")" -eq 18 ] &&
    [ "$(grep -c -- "--controller 'sh $H_DIR/steady.sh' .*--out $H_DIR/spread/steady/" "$H_DIR/list.stdout")" -eq 6 ] ||
    fail "--list printed: $STATUS $(cat "$H_DIR/list.stdout" "$H_DIR/list.stderr")"
rmdir "$H_DIR/once"
parallel --will-cite -j 1 <"$H_DIR/list.stdout" >"$H_DIR/parallel.out" 2>&1 || true
run_sweep spread --collect "$H_DIR/spread"
[ "$STATUS" -eq 1 ] && [ ! -s "$H_DIR/spread.stderr" ] ||
    fail "--collect of the listed runs ended with $STATUS: $(cat "$H_DIR/spread.stderr")"
# The same runs without the settings the list recorded: the methods are the folders.
mkdir "$H_DIR/unrecorded"
cp -r "$H_DIR/spread/steady" "$H_DIR/spread/random" "$H_DIR/spread/flaky" "$H_DIR/unrecorded/"
run_sweep unrecorded --collect "$H_DIR/unrecorded"
[ "$STATUS" -eq 1 ] && [ ! -s "$H_DIR/unrecorded.stderr" ] ||
    fail "--collect of runs without settings ended with $STATUS: $(cat "$H_DIR/unrecorded.stderr")"
python3 - "$H_DIR/sweep" "$H_DIR/spread" "$H_DIR/unrecorded" <<'PY' || fail "the collected runs differ from the sweep's"
import csv, json, sys
sweep, spread, unrecorded = ([r for r in csv.DictReader(open(f + "/sweep.csv"))] for f in sys.argv[1:])
key = lambda r: (r["method"], r["map"], r["seed"])
by_key = {key(r): r for r in sweep}
# The list's settings give the sweep's order; without them, methods are in their folders' order.
# Every run the same but for its wall time (the first flaky one failing again).
assert [key(r) for r in spread] == [key(r) for r in sweep], spread
assert [r["method"] for r in unrecorded][::6] == ["flaky", "random", "steady"], unrecorded
for row in spread + unrecorded:
    mine, theirs = dict(row), dict(by_key[key(row)])
    del mine["wall_seconds"], theirs["wall_seconds"]
    assert mine == theirs, (mine, theirs)
tables = lambda f: json.load(open(f + "/sweep.json"))
assert tables(sys.argv[2])["settings"] == tables(sys.argv[1])["settings"], tables(sys.argv[2])
assert tables(sys.argv[3])["settings"] is None
PY
cmp -s "$H_DIR/spread/comparison.md" "$H_DIR/sweep/comparison.md" ||
    fail "the listed runs compare otherwise: $(diff "$H_DIR/spread/comparison.md" "$H_DIR/sweep/comparison.md")"

note "--resume runs a method's missing run alone"
rm "$H_DIR/sweep/random/block/2/summary.json"
run_sweep resumed --resume --runs 3 --jobs 1 --seconds 2 "${METHODS[@]}" --out "$H_DIR/sweep" "$ROOMS" "$BLOCK"
[ "$STATUS" -eq 1 ] && head -n 1 "$H_DIR/resumed.stdout" | grep -qx "resuming: 17 of 18 runs finished already, 1 to run" &&
    grep -qx '\[1/1\] random block seed 2: completed' "$H_DIR/resumed.stdout" ||
    fail "--resume: $STATUS $(cat "$H_DIR/resumed.stdout" "$H_DIR/resumed.stderr")"
check_methods "$H_DIR/sweep"
# Other methods are other settings.
run_sweep other --runs 3 --seconds 2 --method "steady=sh $H_DIR/steady.sh" --out "$H_DIR/sweep" "$ROOMS" "$BLOCK"
[ "$STATUS" -eq 2 ] && grep -qF "it holds a sweep of other settings (methods " "$H_DIR/other.stderr" ||
    fail "a sweep of other methods: $STATUS $(cat "$H_DIR/other.stderr")"

note "a team's methods: one program at the wheels of the team, or a process a robot"
# Robot 1 ahead, robot 2 turning on the spot, told the team and no robot of it.
printf '#!/bin/sh\n[ "$ROBOTNAV_ROBOTS" = 2 ] && [ -z "$ROBOTNAV_ROBOT" ] || exit 9\nwhile read -r a && read -r b; do printf "uo\\nul\\n"; done\n' \
    >"$H_DIR/pair.sh"
TEAM_METHODS=(--robots 2 --method "pair=--team-controller sh $H_DIR/pair.sh"
              --method "each=--controller sh $H_DIR/steady.sh")
run_sweep team-list --list --runs 2 --seconds 1 "${TEAM_METHODS[@]}" --out "$H_DIR/team" "$BLOCK"
[ "$STATUS" -eq 0 ] && [ "$(grep -c -- "--team-controller 'sh $H_DIR/pair.sh' --robots 2 .*--out $H_DIR/team/pair/" "$H_DIR/team-list.stdout")" -eq 2 ] &&
    [ "$(grep -c -- "--controller 'sh $H_DIR/steady.sh' --robots 2 .*--out $H_DIR/team/each/" "$H_DIR/team-list.stdout")" -eq 2 ] ||
    fail "--list of a team's methods: $STATUS $(cat "$H_DIR/team-list.stdout" "$H_DIR/team-list.stderr")"
run_sweep team --runs 2 --seconds 1 "${TEAM_METHODS[@]}" --out "$H_DIR/team" "$BLOCK"
[ "$STATUS" -eq 0 ] || fail "a team's methods: $STATUS $(cat "$H_DIR/team.stderr")"
run_headless pair-alone --robots 2 --start random --seed 2 --seconds 1 --team-controller "sh $H_DIR/pair.sh" \
    --out "$H_DIR/pair-alone" "$BLOCK"
cmp -s "$H_DIR/pair-alone/track.csv" "$H_DIR/team/pair/block/2/track.csv" ||
    fail "seed 2's pair in the sweep is not the runner's own"
python3 - "$H_DIR/team" "$H_DIR/pair.sh" "$H_DIR/steady.sh" <<'PY' || fail "a team's methods' tables"
import csv, json, sys
folder, pair, steady = sys.argv[1:]
rows = list(csv.DictReader(open(folder + "/sweep.csv")))
assert [(r["method"], r["robots"], r["ended"]) for r in rows] == \
    [(m, "2", "completed") for m in ("pair", "pair", "each", "each")], rows
assert json.load(open(folder + "/settings.json"))["methods"] == [
    {"name": "pair", "command": "sh " + pair, "team": True},
    {"name": "each", "command": "sh " + steady}]
md = open(folder + "/comparison.md").read()
assert "| pair | `--team-controller sh %s` |\n| each | `sh %s` |\n" % (pair, steady) in md, md
PY
# --resume runs the team's missing run again at the wheels of its team controller; the same
# command as a process a robot is another method.
rm "$H_DIR/team/pair/block/1/summary.json"
run_sweep team-resumed --resume --runs 2 --seconds 1 "${TEAM_METHODS[@]}" --out "$H_DIR/team" "$BLOCK"
[ "$STATUS" -eq 0 ] && grep -qx '\[1/1\] pair block seed 1: completed' "$H_DIR/team-resumed.stdout" ||
    fail "--resume of a team's method: $STATUS $(cat "$H_DIR/team-resumed.stdout" "$H_DIR/team-resumed.stderr")"
run_sweep team-other --runs 2 --seconds 1 --robots 2 --method "pair=sh $H_DIR/pair.sh" \
    --method "each=--controller sh $H_DIR/steady.sh" --out "$H_DIR/team" "$BLOCK"
[ "$STATUS" -eq 2 ] && grep -qF "it holds a sweep of other settings (methods " "$H_DIR/team-other.stderr" ||
    fail "a team's method as a process a robot: $STATUS $(cat "$H_DIR/team-other.stderr")"

note "bad methods refused before anything is made"
for bad in "explorer:a method is NAME=CMD, NAME=--controller CMD or NAME=--team-controller CMD" \
           "e=--drive x:a method is NAME=CMD, NAME=--controller CMD or NAME=--team-controller CMD" \
           "e=--team-controller :no command after --team-controller" \
           "=sh x:the method's name is empty" \
           "a b=sh x:a method's name (its folder's) is 1 to 64 letters, digits, '-' and '_'" \
           "..=sh x:a method's name (its folder's) is 1 to 64 letters, digits, '-' and '_'" \
           "steady=:no command after '='"; do
    value=${bad%%:*}
    rm -rf "$H_DIR/refused"
    run_sweep refused --runs 1 --method "$value" --out "$H_DIR/refused" "$ROOMS"
    [ "$STATUS" -eq 2 ] && [ ! -e "$H_DIR/refused" ] && [ ! -s "$H_DIR/refused.stdout" ] &&
        [ "$(head -n 1 "$H_DIR/refused.stderr")" = "robotnav-sweep: --method '$value': ${bad#*:}" ] &&
        [ "$(tail -n 1 "$H_DIR/refused.stderr")" = "Try 'robotnav-sweep --help'." ] ||
        fail "--method '$value': $STATUS $(cat "$H_DIR/refused.stderr")"
done
for line in "--method a=x --method a=y:--method 'a=y': the method a is given twice" \
            "--method a=x --controller y:--method and --controller exclude each other" \
            "--method a=x --team-controller y:--method and --team-controller exclude each other"; do
    read -r -a words <<<"${line%%:*}"
    run_sweep refused --runs 1 "${words[@]}" --out "$H_DIR/refused" "$ROOMS"
    [ "$STATUS" -eq 2 ] && [ ! -e "$H_DIR/refused" ] &&
        [ "$(head -n 1 "$H_DIR/refused.stderr")" = "robotnav-sweep: ${line#*:}" ] ||
        fail "${line%%:*}: $STATUS $(cat "$H_DIR/refused.stderr")"
done
note "all passed"

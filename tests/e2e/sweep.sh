#!/usr/bin/env bash
# robotnav-sweep as a user meets it: a sweep of short runs on the bundled map and a small painted
# one, its tables checked against the run folders with Python; the same runs listed, spread by
# GNU parallel and collected, giving the same table; damaged folders left out by name; a failing
# run a row that says so; bad input refused before any run; and Ctrl-C, SIGTERM and SIGKILL of the
# sweep leaving no runner or controller behind.
source "$(dirname "$0")/headless_lib.sh"
: "${ROBOTNAV_SWEEP:?path of the robotnav-sweep program}"

BUNDLED=$ROBOTNAV_SOURCE/maps/sensors.jpg
# 80 x 80 cells, an open floor with a wall across the middle, a door at its left end.
ROOMS=$H_DIR/two-rooms.png
make_map "$ROOMS" -size 80x80 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 20,38 79,41'
printf '0 uo\n0.7 u\n1.2 uo\n' >"$H_DIR/drive.txt"

# member FILE EXPRESSION: EXPRESSION of the JSON file FILE's value s, as Python prints it.
member() {
    python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$1" "$2"
}

# check_tables DIR RUNS: DIR's sweep.csv has a row for each of RUNS run folders, each row the
# folder's summary, and sweep.json the median, min and max of the completed rows, worked out here
# again; coverage.png and coverage.svg are the plot.
check_tables() {
    python3 - "$1" "$2" <<'PY' || fail "the tables of $1 do not match its runs"
import csv, json, os, statistics, sys
folder, runs = sys.argv[1], int(sys.argv[2])
rows = list(csv.DictReader(open(os.path.join(folder, "sweep.csv"))))
assert len(rows) == runs, (len(rows), runs)
tables = json.load(open(os.path.join(folder, "sweep.json")))
for row in rows:
    summary = json.load(open(os.path.join(folder, row["map"], row["seed"], "summary.json")))
    assert row["ended"] == summary["ended"], row
    for column in ("steps", "collisions", "path_length", "cells_free", "reachable_cells",
                   "reachable_seen_share", "wall_seconds"):
        assert float(row[column]) == float(summary[column]), (column, row)
    assert [float(row["start_" + k]) for k in ("x", "y", "deg")] == summary["start"], row
    assert int(row["seed"]) == summary["seed"], row
    # A team's robots, overlap and each robot's members, as its summary has them.
    team = summary.get("robots", [])
    assert ("robots" in row) == bool(team), row
    if team:
        assert int(row["robots"]) == len(team) and float(row["overlap"]) == summary["overlap"], row
        for k, robot in enumerate(team, 1):
            for member in ("wall_collisions", "robot_collisions", "path_length",
                           "reachable_seen_share"):
                assert float(row[f"robot_{k}_{member}"]) == robot[member], (k, member, row)
    for mark in ("0.5", "0.75", "0.9"):
        reached = summary["seconds_to_share"][mark]
        assert row["seconds_to_" + mark] == ("" if reached is None else str(reached)) or \
            float(row["seconds_to_" + mark]) == reached, (mark, row)
# The tables record the settings of the folder's sweep, when it has them.
settings_path = os.path.join(folder, "settings.json")
recorded = json.load(open(settings_path)) if os.path.exists(settings_path) else None
assert tables["settings"] == recorded, (tables["settings"], recorded)
for stats in tables["maps"]:
    name = stats["map"]
    done = [r for r in rows if r["map"] == name and r["ended"] == "completed"]
    assert stats["runs"] == len([r for r in rows if r["map"] == name]), name
    assert stats["completed"] == len(done), name
    team = ("overlap", "robot_1_path_length") if "robots" in rows[0] else ()
    for column in ("steps", "collisions", "path_length", "cells_free", "reachable_seen_share") + team:
        values = [float(r[column]) for r in done]
        got = stats[column]
        assert abs(got["median"] - statistics.median(values)) < 1e-9, (name, column, got)
        assert got["min"] == min(values) and got["max"] == max(values), (name, column, got)
PY
    check_plot "$1"
}

# --- a sweep ----------------------------------------------------------------------------------
note "a sweep of 2 maps x 3 runs, 2 at a time"
run_sweep sweep --runs 3 --seed 4 --jobs 2 --seconds 2 --drive "$H_DIR/drive.txt" \
    --out "$H_DIR/sweep" "$BUNDLED" "$ROOMS"
[ "$STATUS" -eq 0 ] || fail "the sweep ended with $STATUS: $(cat "$H_DIR/sweep.stderr")"
check_tables "$H_DIR/sweep" 6
check_plot "$H_DIR/sweep" "sensors (3)" "two-rooms (3)"
[ "$(ls "$H_DIR/sweep/sensors" "$H_DIR/sweep/two-rooms" | tr '\n' ' ')" = \
  "$H_DIR/sweep/sensors: 4 5 6  $H_DIR/sweep/two-rooms: 4 5 6 " ] ||
    fail "the run folders: $(ls "$H_DIR/sweep"/*)"
[ "$(grep -c '^\[[1-6]/6\] .* seed [456]: completed$' "$H_DIR/sweep.stdout")" -eq 6 ] ||
    fail "the sweep's lines: $(cat "$H_DIR/sweep.stdout")"
tail -n 1 "$H_DIR/sweep.stdout" | grep -qx "6 runs: 6 completed, 0 failed; outputs in $H_DIR/sweep" ||
    fail "the last line: $(tail -n 1 "$H_DIR/sweep.stdout")"
# Each run starts where its seed draws, the same as the runner alone draws it.
run_headless alone --start random --seed 5 --seconds 2 --drive "$H_DIR/drive.txt" \
    --out "$H_DIR/alone" "$ROOMS"
cmp -s "$H_DIR/alone/track.csv" "$H_DIR/sweep/two-rooms/5/track.csv" ||
    fail "seed 5's run in the sweep is not the runner's own"
# Noise, slip and walls are handed to every run and listed in both tables.
run_sweep realism --runs 2 --seconds 1 --slip 0.1 --walls hold --out "$H_DIR/realism" "$ROOMS"
[ "$STATUS" -eq 0 ] || fail "a sweep with slip: $STATUS: $(cat "$H_DIR/realism.stderr")"
check_tables "$H_DIR/realism" 2
run_headless slipping --start random --seed 2 --seconds 1 --slip 0.1 --walls hold \
    --out "$H_DIR/slipping" "$ROOMS"
cmp -s "$H_DIR/slipping/track.csv" "$H_DIR/realism/two-rooms/2/track.csv" ||
    fail "seed 2's slipping run in the sweep is not the runner's own"
python3 - "$H_DIR/realism" <<'PY' || fail "the tables do not list the settings"
import csv, json, os, sys
rows = list(csv.DictReader(open(os.path.join(sys.argv[1], "sweep.csv"))))
assert [(r["range_noise"], r["odometry_noise"], r["slip"], r["walls"]) for r in rows] == \
    [("0,0", "0", "0.1", "hold")] * 2, rows
tables = json.load(open(os.path.join(sys.argv[1], "sweep.json")))
[table] = [m for m in tables["maps"] if m["map"] == "two-rooms"]
assert tables["settings"]["realism"] == ["--slip", "0.1", "--walls", "hold"], tables["settings"]
assert table["noise"] == {"range": [0, 0], "odometry": 0, "slip": 0.1}, table
assert table["walls"] == "hold", table
PY
# A second map of one name gets a folder of its own.
mkdir "$H_DIR/other"
cp "$ROOMS" "$H_DIR/other/two-rooms.png"
run_sweep twins --runs 1 --seconds 1 --out "$H_DIR/twins" "$ROOMS" "$H_DIR/other/two-rooms.png"
[ "$STATUS" -eq 0 ] && [ -s "$H_DIR/twins/two-rooms-2/1/summary.json" ] ||
    fail "the second two-rooms: status $STATUS, $(ls "$H_DIR/twins")"

# A team in every run: the runner's own team for the seed, its team shares in the tables.
run_sweep team --runs 2 --seconds 1 --robots 3 --drive "$H_DIR/drive.txt" --out "$H_DIR/team" "$ROOMS"
[ "$STATUS" -eq 0 ] || fail "a team's sweep ended with $STATUS: $(cat "$H_DIR/team.stderr")"
check_tables "$H_DIR/team" 2
run_headless team-alone --robots 3 --start random --seed 2 --seconds 1 --drive "$H_DIR/drive.txt" \
    --out "$H_DIR/team-alone" "$ROOMS"
cmp -s "$H_DIR/team-alone/track.csv" "$H_DIR/team/two-rooms/2/track.csv" ||
    fail "seed 2's team in the sweep is not the runner's own"
# One program at the wheels of every run's team, handed on as the runner takes it: without
# --robots, a team of one, which it is told.
for robots in 2 1; do
    team="[ \"\$ROBOTNAV_ROBOTS\" = $robots ] && [ -z \"\$ROBOTNAV_ROBOT\" ] || exit 9
        while read -r a && { [ $robots = 1 ] || read -r b; }; do printf 'uo\nul\n' | head -n $robots; done"
    words=(--seconds 1 --team-controller "$team")
    [ "$robots" = 1 ] || words+=(--robots "$robots")
    run_sweep "team-controller-$robots" --runs 2 "${words[@]}" --out "$H_DIR/team-controller-$robots" "$ROOMS"
    [ "$STATUS" -eq 0 ] || fail "a team controller's sweep of $robots: $STATUS $(cat "$H_DIR/team-controller-$robots.stderr")"
    check_tables "$H_DIR/team-controller-$robots" 2
    run_headless "team-controller-alone-$robots" --start random --seed 2 "${words[@]}" \
        --out "$H_DIR/team-controller-alone-$robots" "$ROOMS"
    cmp -s "$H_DIR/team-controller-alone-$robots/track.csv" "$H_DIR/team-controller-$robots/two-rooms/2/track.csv" ||
        fail "seed 2's team of $robots in the sweep is not the runner's own"
    [ "$(member "$H_DIR/team-controller-$robots/settings.json" 's["team_controller"]')" = "$team" ] ||
        fail "the team controller's settings: $(cat "$H_DIR/team-controller-$robots/settings.json")"
done

# --- listed, spread by GNU parallel, collected -------------------------------------------------
note "--list | parallel, then --collect"
run_sweep list --list --runs 3 --seed 4 --seconds 2 --drive "$H_DIR/drive.txt" \
    --out "$H_DIR/spread" "$BUNDLED" "$ROOMS"
[ "$STATUS" -eq 0 ] && [ ! -s "$H_DIR/list.stderr" ] || fail "--list: $STATUS $(cat "$H_DIR/list.stderr")"
[ "$(wc -l <"$H_DIR/list.stdout")" -eq 6 ] && [ "$(grep -c "^/[^ ]*robotnav-headless --start random --seed [456] " "$H_DIR/list.stdout")" -eq 6 ] ||
    fail "--list printed: $(cat "$H_DIR/list.stdout")"
# The list records the sweep's settings, as the sweep of the same options did.
cmp -s "$H_DIR/spread/settings.json" "$H_DIR/sweep/settings.json" ||
    fail "--list recorded: $(cat "$H_DIR/spread/settings.json")"
parallel --will-cite -j 2 <"$H_DIR/list.stdout" >"$H_DIR/parallel.out" 2>&1 ||
    fail "parallel: $(cat "$H_DIR/parallel.out")"
run_sweep collect --collect "$H_DIR/spread"
[ "$STATUS" -eq 0 ] || fail "--collect ended with $STATUS: $(cat "$H_DIR/collect.stderr")"
check_tables "$H_DIR/spread" 6
# The same runs, run anywhere: the same table but for the wall-clock column.
without_wall() { cut -d, -f1-18,20 "$1"; }
[ "$(without_wall "$H_DIR/spread/sweep.csv")" = "$(without_wall "$H_DIR/sweep/sweep.csv")" ] ||
    fail "the collected table differs from the sweep's"
[ "$(member "$H_DIR/spread/sweep.json" 's["settings"]')" = "$(member "$H_DIR/sweep/sweep.json" 's["settings"]')" ] ||
    fail "the collected tables record other settings: $(member "$H_DIR/spread/sweep.json" 's["settings"]')"

# A task of a job array runs its line of the list.
run_sweep array --list --runs 1 --seed 9 --seconds 1 --out "$H_DIR/array" "$ROOMS"
SLURM_ARRAY_TASK_ID=1 bash "$ROBOTNAV_SOURCE/examples/slurm-sweep.sh" "$H_DIR/array.stdout" \
    >"$H_DIR/array.out" 2>&1 || fail "the array task: $(cat "$H_DIR/array.out")"
[ "$(summary_value "$H_DIR/array/two-rooms/9" seed)" = 9 ] || fail "the array task's run"
# Without gnuplot the tables are made and the plot, an earlier one too, left out, with status 1.
mkdir "$H_DIR/no-tools"
STATUS=0
PATH=$H_DIR/no-tools "$ROBOTNAV_SWEEP" --collect "$H_DIR/array" 2>"$H_DIR/plotless.stderr" >/dev/null ||
    STATUS=$?
[ "$STATUS" -eq 1 ] && [ -s "$H_DIR/array/sweep.csv" ] && [ ! -e "$H_DIR/array/coverage.png" ] &&
    [ "$(cat "$H_DIR/plotless.stderr")" = "robotnav-sweep: coverage.png left out: gnuplot is not installed (Debian: gnuplot-nox)
robotnav-sweep: coverage.svg left out: gnuplot is not installed (Debian: gnuplot-nox)" ] ||
    fail "without gnuplot: $STATUS, $(cat "$H_DIR/plotless.stderr")"
cp "$H_DIR/sweep/coverage.png" "$H_DIR/sweep/coverage.svg" "$H_DIR/array/"
PATH=$H_DIR/no-tools "$ROBOTNAV_SWEEP" --collect "$H_DIR/array" >/dev/null 2>&1 || true
[ ! -e "$H_DIR/array/coverage.png" ] && [ ! -e "$H_DIR/array/coverage.svg" ] ||
    fail "an earlier plot is left beside new tables"

note "--collect with damaged folders"
cp -r "$H_DIR/spread" "$H_DIR/damaged"
head -c 100 "$H_DIR/spread/sensors/5/summary.json" >"$H_DIR/damaged/sensors/5/summary.json"
rm "$H_DIR/damaged/two-rooms/6/coverage.csv"
mkdir -p "$H_DIR/damaged/two-rooms/empty"
run_sweep damaged --collect "$H_DIR/damaged"
[ "$STATUS" -eq 1 ] || fail "--collect over damaged folders ended with $STATUS"
[ "$(grep -c 'left out' "$H_DIR/damaged.stderr")" -eq 3 ] &&
    grep -qF "$H_DIR/damaged/sensors/5: left out: summary.json: " "$H_DIR/damaged.stderr" &&
    grep -qxF "robotnav-sweep: $H_DIR/damaged/two-rooms/6: left out: no coverage.csv" "$H_DIR/damaged.stderr" &&
    grep -qxF "robotnav-sweep: $H_DIR/damaged/two-rooms/empty: left out: no summary.json" "$H_DIR/damaged.stderr" ||
    fail "--collect said: $(cat "$H_DIR/damaged.stderr")"
check_tables "$H_DIR/damaged" 4
run_sweep nothing --collect "$H_DIR/twins/two-rooms"
[ "$STATUS" -eq 1 ] && [ ! -e "$H_DIR/twins/two-rooms/sweep.csv" ] || fail "a folder of no runs: $STATUS"

# --- a failing run ------------------------------------------------------------------------------
note "a run that fails is a row, and the sweep goes on"
# The first controller started ends at once; the others answer every line.
printf '#!/bin/sh\nmkdir "%s/once" 2>/dev/null && exit 0\nwhile read -r line; do echo uo; done\n' \
    "$H_DIR" >"$H_DIR/once.sh"
run_sweep failing --runs 3 --jobs 1 --seconds 0.5 --controller "sh $H_DIR/once.sh" \
    --out "$H_DIR/failing" "$ROOMS"
[ "$STATUS" -eq 1 ] || fail "a sweep with a failed run ended with $STATUS"
check_tables "$H_DIR/failing" 3
python3 - "$H_DIR/failing" <<'PY' || fail "the failed run's rows: $(cat "$H_DIR/failing/sweep.csv")"
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1] + "/sweep.csv")))
assert rows[0]["ended"].startswith("controller fault at step 0: it ended"), rows[0]
assert [r["ended"] for r in rows[1:]] == ["completed", "completed"], rows
[stats] = [m for m in json.load(open(sys.argv[1] + "/sweep.json"))["maps"] if m["map"] == "two-rooms"]
assert (stats["runs"], stats["completed"]) == (3, 2), stats
PY
tail -n 1 "$H_DIR/failing.stdout" | grep -q "^3 runs: 2 completed, 1 failed" || fail "$(cat "$H_DIR/failing.stdout")"

# --- the sweep's folder: its settings, --resume, its own files' names ---------------------------
note "--version; settings recorded, a folder of other settings refused, --resume"
run_sweep version --version
[ "$STATUS" -eq 0 ] && [ "$(cat "$H_DIR/version.stdout")" = "robotnav-sweep $ROBOTNAV_VERSION" ] ||
    fail "--version: $STATUS $(cat "$H_DIR/version.stdout" "$H_DIR/version.stderr")"
python3 - "$H_DIR/sweep" "$BUNDLED" "$ROOMS" "$H_DIR/drive.txt" "$ROBOTNAV_VERSION" <<'PY' ||
import json, sys
folder, bundled, rooms, drive, version = sys.argv[1:]
settings = json.load(open(folder + "/settings.json"))
assert settings == {"version": version,
                    "maps": [{"folder": "sensors", "file": bundled},
                             {"folder": "two-rooms", "file": rooms}],
                    "runs": 3, "seed": 4, "seconds": "2", "controller": None, "drive": drive,
                    "occupancy": False, "realism": []}, settings
PY
    fail "the sweep's settings: $(cat "$H_DIR/sweep/settings.json")"
cp "$H_DIR/sweep/sweep.csv" "$H_DIR/sweep-before.csv"
run_sweep other --runs 2 --seed 4 --jobs 2 --seconds 1 --drive "$H_DIR/drive.txt" \
    --out "$H_DIR/sweep" "$BUNDLED" "$ROOMS"
[ "$STATUS" -eq 2 ] && [ ! -s "$H_DIR/other.stdout" ] &&
    grep -qxF "robotnav-sweep: can't sweep into $H_DIR/sweep: it holds a sweep of other settings (runs 3, not 2; seconds \"2\", not \"1\"); give another --out" \
        "$H_DIR/other.stderr" || fail "a sweep of other settings: $STATUS $(cat "$H_DIR/other.stderr")"
cmp -s "$H_DIR/sweep/sweep.csv" "$H_DIR/sweep-before.csv" || fail "the refused sweep changed the table"
# Runs made without the sweep (by hand) have no settings to match.
mkdir "$H_DIR/by-hand"
cp -r "$H_DIR/array/two-rooms" "$H_DIR/by-hand/"
run_sweep unrecorded --runs 3 --seconds 2 --drive "$H_DIR/drive.txt" --out "$H_DIR/by-hand" "$ROOMS"
[ "$STATUS" -eq 2 ] && grep -qF "two-rooms/ holds runs of no recorded settings" "$H_DIR/unrecorded.stderr" ||
    fail "a folder of unrecorded runs: $STATUS $(cat "$H_DIR/unrecorded.stderr")"

# --resume runs what has no whole outputs of a finished run: a run folder emptied, a run a stop
# request cut short, a summary of another seed; the rest it leaves as they are.
cp -r "$H_DIR/sweep" "$H_DIR/resumed"
rm "$H_DIR/resumed/sensors/5/summary.json"
sed -i 's/"ended": "completed"/"ended": "interrupted at step 37"/' "$H_DIR/resumed/two-rooms/4/summary.json"
sed -i 's/"seed": 6,/"seed": 7,/' "$H_DIR/resumed/two-rooms/6/summary.json"
kept=$(stat -c %i "$H_DIR/resumed/sensors/4/summary.json" "$H_DIR/resumed/two-rooms/5/summary.json")
run_sweep resumed --resume --runs 3 --seed 4 --seconds 2 --drive "$H_DIR/drive.txt" \
    --out "$H_DIR/resumed" "$BUNDLED" "$ROOMS"
[ "$STATUS" -eq 0 ] || fail "--resume ended with $STATUS: $(cat "$H_DIR/resumed.stderr")"
head -n 1 "$H_DIR/resumed.stdout" | grep -qx "resuming: 3 of 6 runs finished already, 3 to run" &&
    [ "$(grep -c '^\[[1-3]/3\] ' "$H_DIR/resumed.stdout")" -eq 3 ] &&
    grep -qx '\[[1-3]/3\] sensors seed 5: completed' "$H_DIR/resumed.stdout" ||
    fail "--resume said: $(cat "$H_DIR/resumed.stdout")"
[ "$(stat -c %i "$H_DIR/resumed/sensors/4/summary.json" "$H_DIR/resumed/two-rooms/5/summary.json")" = "$kept" ] ||
    fail "--resume ran a run that had finished"
check_tables "$H_DIR/resumed" 6
[ "$(without_wall "$H_DIR/resumed/sweep.csv")" = "$(without_wall "$H_DIR/sweep/sweep.csv")" ] ||
    fail "the resumed sweep's table differs from the whole sweep's"

note "maps named as the sweep's own files, and what a list may carry"
mkdir "$H_DIR/own"
for name in sweep.csv sweep.json coverage.png coverage.svg settings.json; do
    cp "$ROOMS" "$H_DIR/own/$name.png"
done
run_sweep own --runs 1 --seconds 1 --out "$H_DIR/own-sweep" "$H_DIR"/own/*.png
[ "$STATUS" -eq 0 ] || fail "maps named as the sweep's files: $STATUS $(cat "$H_DIR/own.stderr")"
[ "$(LC_ALL=C ls "$H_DIR/own-sweep" | tr '\n' ' ')" = "coverage.png coverage.svg coverage_png coverage_svg settings.json settings_json sweep.csv sweep.json sweep_csv sweep_json " ] ||
    fail "the sweep's folder: $(ls "$H_DIR/own-sweep")"
check_tables "$H_DIR/own-sweep" 5
run_sweep own-collect --collect "$H_DIR/own-sweep"
[ "$STATUS" -eq 0 ] || fail "--collect of maps named as the sweep's files: $(cat "$H_DIR/own-collect.stderr")"
check_tables "$H_DIR/own-sweep" 5

# A newline in any map's name, the second's too, makes --list refuse: a list of lines would run
# what follows it. A name of quotes, spaces and $(...) is listed, and runs as itself.
mkdir "$H_DIR/names"
newline=$H_DIR/names/$'x\ntouch PWNED #.png'
strange=$H_DIR/names/"it's \$(touch PWNED) \`touch PWNED\` a;b.png"
cp "$ROOMS" "$newline"
cp "$ROOMS" "$strange"
for first in "$BUNDLED" "$newline"; do
    second=$BUNDLED
    [ "$first" = "$BUNDLED" ] && second=$newline
    run_sweep newline --list --runs 2 --seconds 1 --out "$H_DIR/newline" "$first" "$second"
    [ "$STATUS" -eq 2 ] && [ ! -s "$H_DIR/newline.stdout" ] &&
        grep -qF "robotnav-sweep: --list: '$H_DIR/names/x\x0atouch PWNED #.png' holds a control byte" \
            "$H_DIR/newline.stderr" || fail "--list of a name with a newline: $STATUS $(cat "$H_DIR/newline.stderr")"
done
run_sweep strange --list --runs 2 --seconds 1 --out "$H_DIR/strange" "$BUNDLED" "$strange"
[ "$STATUS" -eq 0 ] && [ "$(wc -l <"$H_DIR/strange.stdout")" -eq 4 ] || fail "--list of a strange name: $(cat "$H_DIR/strange.stderr")"
(cd "$H_DIR" && parallel --will-cite -j 2 <strange.stdout >parallel-strange.out 2>&1) ||
    fail "parallel: $(cat "$H_DIR/parallel-strange.out")"
(cd "$H_DIR" && SLURM_ARRAY_TASK_ID=4 bash "$ROBOTNAV_SOURCE/examples/slurm-sweep.sh" strange.stdout \
    >array-strange.out 2>&1) || fail "the array task: $(cat "$H_DIR/array-strange.out")"
[ ! -e "$H_DIR/PWNED" ] && [ ! -e "$H_DIR/names/PWNED" ] || fail "a listed line ran a map's name"
[ -s "$H_DIR/strange/it_s___touch_PWNED___touch_PWNED__a_b/2/summary.json" ] &&
    [ -s "$H_DIR/strange/sensors/1/summary.json" ] || fail "the listed runs: $(ls -R "$H_DIR/strange")"

note "a picture gnuplot could not write, a run whose log could not be made"
# gnuplot ends with status 0 when its picture could not be written (a full disk): an empty or
# cut picture is never put in place, and an earlier one goes with it.
mkdir "$H_DIR/bad-gnuplot"
printf '#!/bin/sh\n: >coverage.png.part\n: >coverage.svg.part\n' >"$H_DIR/bad-gnuplot/gnuplot"
chmod +x "$H_DIR/bad-gnuplot/gnuplot"
for picture in empty cut; do
    [ "$picture" = cut ] && printf '#!/bin/sh\nhead -c 2000 "%s" >coverage.png.part\nhead -c 500 "%s" >coverage.svg.part\n' \
        "$H_DIR/sweep/coverage.png" "$H_DIR/sweep/coverage.svg" >"$H_DIR/bad-gnuplot/gnuplot"
    cp "$H_DIR/sweep/coverage.png" "$H_DIR/sweep/coverage.svg" "$H_DIR/array/"
    STATUS=0
    PATH=$H_DIR/bad-gnuplot:$PATH "$ROBOTNAV_SWEEP" --collect "$H_DIR/array" >/dev/null \
        2>"$H_DIR/bad-plot.stderr" || STATUS=$?
    expected="robotnav-sweep: coverage.png left out: gnuplot's picture: empty
robotnav-sweep: coverage.svg left out: gnuplot's picture: empty"
    [ "$picture" = cut ] && expected="robotnav-sweep: coverage.png left out: gnuplot's picture: not a whole PNG (2000 bytes)
robotnav-sweep: coverage.svg left out: gnuplot's picture: not a whole SVG (500 bytes)"
    [ "$STATUS" -eq 1 ] && [ "$(ls "$H_DIR/array" | grep -c coverage)" -eq 0 ] &&
        [ "$(cat "$H_DIR/bad-plot.stderr")" = "$expected" ] ||
        fail "a $picture picture: $STATUS, $(cat "$H_DIR/bad-plot.stderr"), $(ls "$H_DIR/array")"
done
# A run whose runner.log cannot be made is a row that says why.
rm "$H_DIR/resumed/two-rooms/5/runner.log"
mkdir "$H_DIR/resumed/two-rooms/5/runner.log"
run_sweep no-log --runs 3 --seed 4 --seconds 2 --drive "$H_DIR/drive.txt" \
    --out "$H_DIR/resumed" "$BUNDLED" "$ROOMS"
[ "$STATUS" -eq 1 ] &&
    grep -qE "^\[[1-6]/6\] two-rooms seed 5: failed: not started: .*/resumed/two-rooms/5/runner\.log: Is a directory$" \
        "$H_DIR/no-log.stdout" || fail "a run without its log: $STATUS $(cat "$H_DIR/no-log.stdout" "$H_DIR/no-log.stderr")"
grep -qE '^two-rooms,5(,){18}failed: not started: .*/runner\.log: Is a directory$' "$H_DIR/resumed/sweep.csv" ||
    fail "the row of a run without its log: $(cat "$H_DIR/resumed/sweep.csv")"

# --- refused before any run ----------------------------------------------------------------------
note "bad input refused before any run"
printf 'not an image\n' >"$H_DIR/text.png"
printf 'x y\n' >"$H_DIR/bad.txt"
refused() {
    local expected=$1
    shift
    rm -rf "$H_DIR/refused"
    run_sweep refused "$@"
    [ "$STATUS" -eq 2 ] || fail "$* ended with $STATUS"
    grep -qF -- "$expected" "$H_DIR/refused.stderr" || fail "$*: $(cat "$H_DIR/refused.stderr")"
    [ ! -e "$H_DIR/refused" ] || fail "$* made the sweep's folder: $(ls -R "$H_DIR/refused")"
    [ ! -s "$H_DIR/refused.stdout" ] || fail "$* printed: $(cat "$H_DIR/refused.stdout")"
}
refused "robotnav-sweep: the runner refuses $H_DIR/text.png (exit status 2): robotnav-headless: " \
    --runs 2 --out "$H_DIR/refused" "$BUNDLED" "$H_DIR/text.png"
refused "robotnav-sweep: the runner refuses $H_DIR/missing.png" --list --out "$H_DIR/refused" "$H_DIR/missing.png"
refused "robotnav-sweep: the runner refuses $BUNDLED (exit status 2): robotnav-headless: $H_DIR/bad.txt:1" \
    --drive "$H_DIR/bad.txt" --out "$H_DIR/refused" "$BUNDLED"
refused "--runs '0': runs on each map are 1 to 100000" --runs 0 --out "$H_DIR/refused" "$BUNDLED"
refused "--jobs 'many'" --jobs many --out "$H_DIR/refused" "$BUNDLED"
refused "--seed '-3'" --seed -3 --out "$H_DIR/refused" "$BUNDLED"
# A bad command line is answered in the form every program answers it in.
[ "$(head -n 1 "$H_DIR/refused.stderr")" = "robotnav-sweep: --seed '-3': a seed is 0 to 2^64-1" ] &&
    [ "$(tail -n 1 "$H_DIR/refused.stderr")" = "Try 'robotnav-sweep --help'." ] ||
    fail "a bad command line's answer: $(cat "$H_DIR/refused.stderr")"

# --- ended from outside ------------------------------------------------------------------------
# descendants PID: every process below PID.
descendants() {
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { parent[$1] = $2 }
        END { do { grown = 0
                   for (p in parent) if (!(p in below) && (parent[p] == root || parent[p] in below)) {
                       below[p] = 1; grown = 1 } } while (grown)
              for (p in below) print p }'
}
printf '#!/bin/sh\nwhile read -r line; do echo uo; done\n' >"$H_DIR/steady.sh"
for signal in INT TERM KILL; do
    note "SIG$signal to a sweep of long runs"
    rm -rf "$H_DIR/ended"
    "$ROBOTNAV_SWEEP" --runs 4 --jobs 2 --seconds 3600 --controller "sh $H_DIR/steady.sh" \
        --out "$H_DIR/ended" "$ROOMS" >"$H_DIR/ended.stdout" 2>"$H_DIR/ended.stderr" &
    sweep=$!
    # Both runs going, each with its controller's shell.
    runs_going() { [ "$(descendants "$sweep" | wc -l)" -ge 4 ]; }
    wait_for "the sweep's runs to start" runs_going
    started=$(descendants "$sweep")
    if [ "$signal" = INT ]; then
        # One writer at a time in a sweep's folder: a --collect or a second sweep is refused.
        run_sweep held --collect "$H_DIR/ended"
        [ "$STATUS" -eq 2 ] && grep -qxF "robotnav-sweep: can't write into the sweep's folder $H_DIR/ended: another robotnav-sweep is writing into it" \
            "$H_DIR/held.stderr" || fail "--collect beside a sweep: $STATUS $(cat "$H_DIR/held.stderr")"
        run_sweep held --runs 4 --jobs 2 --seconds 3600 --controller "sh $H_DIR/steady.sh" \
            --out "$H_DIR/ended" "$ROOMS"
        [ "$STATUS" -eq 2 ] && grep -qF "$H_DIR/ended: another robotnav-sweep is writing into it" \
            "$H_DIR/held.stderr" || fail "a second sweep: $STATUS $(cat "$H_DIR/held.stderr")"
    fi
    kill -"$signal" "$sweep"
    status=0
    wait "$sweep" || status=$?
    if [ "$signal" = KILL ]; then
        [ "$status" -eq 137 ] || fail "SIGKILL: status $status"
    else
        [ "$status" -eq 130 ] || fail "SIG$signal: status $status: $(cat "$H_DIR/ended.stderr")"
        grep -q "interrupted: every run it started has ended" "$H_DIR/ended.stderr" ||
            fail "SIG$signal: $(cat "$H_DIR/ended.stderr")"
        # The runs it had started wrote what they had; none after them started.
        [ "$(ls "$H_DIR"/ended/two-rooms/*/summary.json | wc -l)" -eq 2 ] &&
            grep -q '"ended": "interrupted at step' "$H_DIR/ended/two-rooms/1/summary.json" ||
            fail "SIG$signal: the runs' outputs: $(ls "$H_DIR"/ended/two-rooms/*)"
        [ ! -e "$H_DIR/ended/sweep.csv" ] || fail "SIG$signal: a table of an interrupted sweep"
    fi
    # Nothing it started is left, however it ended (a killed sweep's runs end on their own).
    none_left() {
        left=$(for pid in $started; do kill -0 "$pid" 2>/dev/null && echo "$pid"; done || true)
        [ -z "$left" ]
    }
    if ! (E2E_WAIT=60 wait_for "the sweep's runs to end" none_left); then
        none_left || true
        listed=$(ps -o pid,ppid,args -p "$(echo $left | tr ' ' ,)" || true)
        kill -TERM $left 2>/dev/null || true
        fail "SIG$signal left running: $listed"
    fi
done
note "all passed"

#!/usr/bin/env bash
# Starts and coverage as a user of robotnav-headless meets them: the default start given as
# --start is the run without it, byte for byte; a random start is printed, drawn alike from the
# same seed and gives the same run when given back; a bad start is refused before anything runs;
# a blocked default start is warned of and run all the same; coverage.csv and the summary's
# reachable members agree with each other and with the map.
source "$(dirname "$0")/headless_lib.sh"

BUNDLED=$ROBOTNAV_SOURCE/maps/sensors.jpg
# 950 steps: the run ends between two whole seconds.
printf '0 uo\n2 u\n2.5 uo\n4 jl\n4.5 o\n5 uo\n9.5 -\n' >"$H_DIR/wander.txt"
STEPS=950

# outputs_hash DIR: every output's bytes, the summary's two wall-clock members aside.
outputs_hash() {
    { cat "$1/learnt.png" "$1/overlay.png" "$1/track.csv" "$1/coverage.csv"
      grep -v -e '"wall_seconds"' -e '"realtime_factor"' "$1/summary.json"; } | sha256sum
}
# plain_stdout NAME: what the run NAME said on stdout, its wall time and folder aside.
plain_stdout() {
    sed -e 's/ simulated in [0-9.]* s: [0-9.]* times real time$//' -e '/^outputs in /d' \
        "$H_DIR/$1.stdout"
}
# json EXPRESSIONS DIR: Python expressions of summary.json's members (s), comma-separated,
# printed with a space between each.
json() {
    python3 -c 'import json, sys; s = json.load(open(sys.argv[2] + "/summary.json")); print(*eval(sys.argv[1] + ","))' \
        "$1" "$2"
}

# --- the default start, given -------------------------------------------------------------------
run_headless default --drive "$H_DIR/wander.txt" --out "$H_DIR/default" "$BUNDLED"
run_headless given --drive "$H_DIR/wander.txt" --start 1.5,1.5,0 --out "$H_DIR/given" "$BUNDLED"
for name in default given; do
    [ "$STATUS" -eq 0 ] && [ ! -s "$H_DIR/$name.stderr" ] ||
        fail "$name: status $STATUS, stderr: $(cat "$H_DIR/$name.stderr")"
    check_outputs "$H_DIR/$name" 600 600 "$STEPS"
done
[ "$(outputs_hash "$H_DIR/default")" = "$(outputs_hash "$H_DIR/given")" ] ||
    fail "--start 1.5,1.5,0 is not the run without it"
[ "$(plain_stdout default)" = "$(plain_stdout given)" ] ||
    fail "--start 1.5,1.5,0 says more: $(cat "$H_DIR/given.stdout")"
[ "$(json 's["start"], s["seed"]' "$H_DIR/default")" = "[1.5, 1.5, 0] 1" ] ||
    fail "the default run's start and seed: $(json 's["start"], s["seed"]' "$H_DIR/default")"
# Every free cell of the bundled map is reachable from the default start.
[ "$(json 's["reachable_seen_share"] == s["free_seen_share"] and s["reachable_cells"] > 300000' \
    "$H_DIR/default")" = True ] || fail "the bundled map's reachable cells: $(cat "$H_DIR/default/summary.json")"

# --seed without --start random draws nothing: the run is the default one, the seed recorded.
run_headless seed-only --drive "$H_DIR/wander.txt" --seed 42 --out "$H_DIR/seed-only" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "--seed alone: status $STATUS"
[ "$(plain_stdout default)" = "$(plain_stdout seed-only)" ] || fail "--seed alone says more"
cmp -s "$H_DIR/default/track.csv" "$H_DIR/seed-only/track.csv" &&
    cmp -s "$H_DIR/default/coverage.csv" "$H_DIR/seed-only/coverage.csv" ||
    fail "--seed alone moved the robot"
[ "$(json 's["start"], s["seed"]' "$H_DIR/seed-only")" = "[1.5, 1.5, 0] 42" ] ||
    fail "--seed alone: $(json 's["start"], s["seed"]' "$H_DIR/seed-only")"

# --- random starts ---------------------------------------------------------------------------------
# The start drawn is the first line on stdout, in the words --start takes; the same seed draws it
# again, another seed elsewhere, and given back it runs the same steps.
drawn() {
    sed -n '1s/^the start drawn from seed '"$2"': --start \([-0-9.]*,[-0-9.]*,[0-9]*\)$/\1/p' "$H_DIR/$1.stdout"
}
for run in 1 2; do
    run_headless random-$run --drive "$H_DIR/wander.txt" --start random --seed 7 \
        --out "$H_DIR/random-$run" "$BUNDLED"
    [ "$STATUS" -eq 0 ] || fail "random start $run: status $STATUS: $(cat "$H_DIR/random-$run.stderr")"
done
START=$(drawn random-1 7)
[ -n "$START" ] || fail "the random start is not said: $(head -n 1 "$H_DIR/random-1.stdout")"
[ "$(drawn random-2 7)" = "$START" ] || fail "seed 7 drew $START, then $(drawn random-2 7)"
note "seed 7 draws $START"
check_outputs "$H_DIR/random-1" 600 600 "$STEPS"
[ "$(outputs_hash "$H_DIR/random-1")" = "$(outputs_hash "$H_DIR/random-2")" ] ||
    fail "two runs from seed 7 differ"
[ "$(sed -n 2p "$H_DIR/random-1/track.csv" | cut -d, -f9)" = 0 ] ||
    fail "the random start collided at its first step"
[ "$(json 's["start"] == [float(v) for v in "'"$START"'".split(",")], s["seed"]' "$H_DIR/random-1")" = \
    "True 7" ] || fail "summary.json's start $(json 's["start"]' "$H_DIR/random-1") is not $START"
run_headless again --drive "$H_DIR/wander.txt" --start "$START" --seed 7 --out "$H_DIR/again" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "the drawn start given back: status $STATUS: $(cat "$H_DIR/again.stderr")"
[ "$(outputs_hash "$H_DIR/again")" = "$(outputs_hash "$H_DIR/random-1")" ] ||
    fail "the drawn start given back runs differently"
run_headless other-seed --seconds 0 --start random --seed 8 --out "$H_DIR/other-seed" "$BUNDLED"
[ "$STATUS" -eq 0 ] && [ -n "$(drawn other-seed 8)" ] && [ "$(drawn other-seed 8)" != "$START" ] ||
    fail "seed 8 drew '$(drawn other-seed 8)' beside seed 7's $START"
# The largest seed is a seed.
run_headless last-seed --seconds 0 --start random --seed 18446744073709551615 \
    --out "$H_DIR/last-seed" "$BUNDLED"
[ "$STATUS" -eq 0 ] && [ -n "$(drawn last-seed 18446744073709551615)" ] ||
    fail "the largest seed: status $STATUS, $(cat "$H_DIR/last-seed.stdout")"

# --- a blocked default start ---------------------------------------------------------------------
# A wall one pixel high across the map's middle row, between the default start's wheels: the axle
# lies on it. The run goes as ever, said once, and nothing is reachable from a blocked cell.
ACROSS=$H_DIR/across.png
make_map "$ACROSS" -size 120x120 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 0,59 119,59'
run_headless blocked --seconds 2 --out "$H_DIR/blocked" "$ACROSS"
[ "$STATUS" -eq 0 ] || fail "a blocked default start: status $STATUS"
grep -qx 'robotnav-headless: warning: the default start is blocked: the start 1.5,1.5,0: the axle at ([0-9.]*, [0-9.]*) is on an obstacle (the robot starts there all the same)' \
    "$H_DIR/blocked.stderr" && [ "$(wc -l <"$H_DIR/blocked.stderr")" -eq 1 ] ||
    fail "a blocked default start: stderr: $(cat "$H_DIR/blocked.stderr")"
check_outputs "$H_DIR/blocked" 120 120 200
[ "$(sed -n 2p "$H_DIR/blocked/track.csv" | cut -d, -f9)" = 1 ] ||
    fail "the blocked default start did not collide at once"
[ "$(json 's["reachable_cells"], s["reachable_seen_share"], s["seconds_to_share"]' "$H_DIR/blocked")" = \
    "0 0.0 {'0.5': None, '0.75': None, '0.9': None}" ] ||
    fail "reachable from a blocked start: $(cat "$H_DIR/blocked/summary.json")"

# --- refused before anything runs ------------------------------------------------------------------
BLOCK=$H_DIR/block.png
make_map "$BLOCK" -size 120x120 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 0,80 40,119'
make_map "$H_DIR/full.png" -size 60x60 xc:'rgb(0,0,255)'
# name | arguments | what stderr says, the whole of it
while IFS='|' read -r name args message; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    run_headless "$name" --out "$H_DIR/refused-$name" "$@"
    [ "$STATUS" -eq 2 ] || fail "$name: status $STATUS, not 2"
    [ "$(head -n 1 "$H_DIR/$name.stderr")" = "$message" ] ||
        fail "$name: stderr says '$(cat "$H_DIR/$name.stderr")', not '$message'"
    [ ! -s "$H_DIR/$name.stdout" ] || fail "$name: wrote to stdout: $(cat "$H_DIR/$name.stdout")"
    [ ! -e "$H_DIR/refused-$name" ] || fail "$name: made the output folder"
done <<ROWS
on an obstacle|--start 0.5,0.5,0 "$BLOCK"|robotnav-headless: can't start there: the start 0.5,0.5,0: the left wheel at (0.5, 0.53) is on an obstacle
right wheel off the map|--start 1.5,0.02,0 "$BLOCK"|robotnav-headless: can't start there: the start 1.5,0.02,0: the right wheel at (1.5, -0.01) is off the map
far off the map|--start 7,1.5,90 "$BLOCK"|robotnav-headless: can't start there: the start 7,1.5,90: the left wheel at (6.97, 1.5) is off the map
the axle on a wall|--start 1.5,1.5,0 "$ACROSS"|robotnav-headless: can't start there: the start 1.5,1.5,0: the axle at (1.5, 1.5245454) is on an obstacle
no room for a random start|--start random "$H_DIR/full.png"|robotnav-headless: can't start there: no free start found in 100000 draws: the map has no room for the robot
two numbers|--start 1,2 "$BLOCK"|robotnav-headless: --start: bad start '1,2' (X,Y,DEG in world units and degrees, or random)
an exponent|--start 1e0,1,0 "$BLOCK"|robotnav-headless: --start: bad start '1e0,1,0' (X,Y,DEG in world units and degrees, or random)
empty|--start= "$BLOCK"|robotnav-headless: --start: bad start '' (X,Y,DEG in world units and degrees, or random)
no value|"$BLOCK" --start|robotnav-headless: --start needs a value
a negative seed|--start random --seed -1 "$BLOCK"|robotnav-headless: --seed: bad seed '-1' (a whole number from 0 to 18446744073709551615)
a seed past 64 bits|--seed 18446744073709551616 "$BLOCK"|robotnav-headless: --seed: bad seed '18446744073709551616' (a whole number from 0 to 18446744073709551615)
ROWS

# --- coverage over time ------------------------------------------------------------------------------
# A closed room of 16 by 16 free cells about the start, walls one cell thick, in open floor: the
# robot turns about its right wheel and sees nine tenths of the room within two seconds, and
# nothing beyond it.
ROOM=$H_DIR/room.png
make_map "$ROOM" -size 120x120 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 51,51 68,68' \
    -fill black -draw 'rectangle 52,52 67,67'
printf '0 u\n6.25 -\n' >"$H_DIR/spin.txt"
run_headless room --drive "$H_DIR/spin.txt" --out "$H_DIR/room" "$ROOM"
[ "$STATUS" -eq 0 ] || fail "the room: status $STATUS: $(cat "$H_DIR/room.stderr")"
check_outputs "$H_DIR/room" 120 120 625
[ "$(sed -n '1p;2p;7p;8p' "$H_DIR/room/coverage.csv" | cut -d, -f1 | tr '\n' ' ')" = \
    "time 1.00 6.00 6.25 " ] || fail "the room's rows: $(cut -d, -f1 "$H_DIR/room/coverage.csv" | tr '\n' ' ')"
# The shares of the rows against the summary's times, from the seen counts the shares give back
# exactly (256 reachable cells): a row at or after a share's time has reached it, one before it
# has not, and a share never reached is below the last row's.
problem=$(python3 - "$H_DIR/room" <<'PY'
import csv, json, sys
folder = sys.argv[1]
s = json.load(open(folder + "/summary.json"))
cells = s["reachable_cells"]
if cells != 256:
    sys.exit("reachable_cells %d, not the room's 256" % cells)
rows = list(csv.DictReader(open(folder + "/coverage.csv")))
marks = {"0.5": (1, 2), "0.75": (3, 4), "0.9": (9, 10)}
if sorted(s["seconds_to_share"]) != sorted(marks):
    sys.exit("seconds_to_share: %r" % s["seconds_to_share"])
reached = 0
for name, (num, den) in marks.items():
    time = s["seconds_to_share"][name]
    reached += time is not None
    for row in rows:
        seen = round(float(row["reachable_seen_share"]) * cells)
        past = seen * den >= cells * num
        if time is None and past:
            sys.exit("%s is reached at %s, and null in the summary" % (name, row["time"]))
        if time is not None and past != (float(row["time"]) >= time):
            sys.exit("%s first reached at %s, but at %s the share is %s"
                     % (name, time, row["time"], row["reachable_seen_share"]))
last = rows[-1]
if not float(last["free_seen_share"]) < float(last["reachable_seen_share"]):
    sys.exit("the free floor beyond the walls counts as reachable: %r" % last)
print("reached %d" % reached)
PY
) || fail "the room: $problem"
[ "$problem" = "reached 3" ] || fail "the room: the spin reached only $problem of the three shares"
note "the room: $(json 's["reachable_seen_share"], s["seconds_to_share"]' "$H_DIR/room")"
echo "headless_starts: ok"

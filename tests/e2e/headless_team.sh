#!/usr/bin/env bash
# A team as a user of robotnav-headless meets it: --robots with its starts, drive files and
# controllers, one for all or one a robot, and one team controller; the bad command lines and
# the faults the team adds; the outputs of a team (track.csv's robot column, coverage.csv's
# share a robot, summary.json's robots and overlap).
source "$(dirname "$0")/headless_lib.sh"

BUNDLED=$ROBOTNAV_SOURCE/maps/sensors.jpg
EXPLORER="python3 $ROBOTNAV_SOURCE/examples/explorer.py"
printf '0 uo\n1 ul\n1.5 uo\n3 -\n' >"$H_DIR/ahead.txt"
printf '0 jo\n3 -\n' >"$H_DIR/turn.txt"
# A floor of two cells by two, 0.15 units a side: room for one robot, not for two apart.
make_map "$H_DIR/small.png" -size 40x40 xc:blue -fill black -draw 'rectangle 19,19 20,20'

# json EXPRESSION DIR: a Python expression of summary.json's members (s), printed.
json() {
    python3 -c 'import json, sys; s = json.load(open(sys.argv[2] + "/summary.json")); print(eval(sys.argv[1]))' \
        "$1" "$2"
}
# refused NAME MESSAGE ARGUMENTS...: the command line is refused with status 2, saying MESSAGE,
# and leaves no output folder.
refused() {
    local name=$1 message=$2
    shift 2
    run_headless "$name" --out "$H_DIR/$name" "$@"
    [ "$STATUS" -eq 2 ] || fail "$name: status $STATUS, not 2"
    grep -qF -- "$message" "$H_DIR/$name.stderr" || fail "$name: stderr: $(cat "$H_DIR/$name.stderr")"
    [ ! -e "$H_DIR/$name" ] || fail "$name: made the output folder"
}

# A team's record as the recorder writes it, for the refusals below.
printf '# time keys\nrobots 3\n0.00 1 uo\n0.00 2 -\n0.00 3 jo\n1.00 1 uo\n' >"$H_DIR/team-record.txt"

# --- bad command lines and starts -----------------------------------------------------------------
# name | message | arguments (split on spaces)
while IFS='|' read -r name message arguments; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    refused "$name" "$message" $arguments "$BUNDLED"
done <<ROWS
robots-0|--robots takes a whole number from 1 to 256, not '0'|--robots 0
robots-257|--robots takes a whole number from 1 to 256, not '257'|--robots 257
robots-2x|--robots takes a whole number from 1 to 256, not '2x'|--robots 2x
robots-empty|--robots takes a whole number from 1 to 256, not ''|--robots=
starts|2 --start given for 3 robots: give one for each, or --start random|--robots 3 --start 1.5,1.5,0 --start 1,1,0
starts-alone|2 --start given for 1 robot|--start 1.5,1.5,0 --start 1,1,0
drives|2 --drive given for 3 robots: give one for all of them or one for each|--robots 3 --drive $H_DIR/ahead.txt --drive $H_DIR/turn.txt
controllers|4 --controller given for 3 robots|--robots 3 --controller true --controller true --controller true --controller true
touching|can't start there: robots 1 and 2 touch at their starts 1.5,1.5,0 and 1.505,1.5,0|--robots 2 --start 1.5,1.5,0 --start 1.505,1.5,0
blocked|can't start there: robot 2: the start 0.01,0.01,0: |--robots 2 --start 1.5,1.5,0 --start 0.01,0.01,0
team-and-drive|--team-controller drives every robot|--robots 2 --team-controller true --drive $H_DIR/ahead.txt
team-record-other-team|team-record.txt: a team's record of 3 robots, replayed with 2 robots: a replay needs the team of its record (--robots 3)|--robots 2 --drive $H_DIR/team-record.txt
team-record-alone|team-record.txt: a team's record of 3 robots, replayed with 1 robot|--drive $H_DIR/team-record.txt
team-record-of-several|team-record.txt: a team's record of 3 robots drives the whole team: give it as the one --drive|--robots 3 --drive $H_DIR/team-record.txt --drive $H_DIR/ahead.txt --drive $H_DIR/turn.txt
record-onto-drive|can't write the record: $H_DIR/turn.txt: the same file as the drive file $H_DIR/turn.txt|--robots 2 --drive $H_DIR/ahead.txt --drive $H_DIR/turn.txt --record $H_DIR/turn.txt
ROWS
refused no-room "can't start there: no free start for robot 2 in 100000 draws" \
    --robots 2 --start random "$H_DIR/small.png"
# A team whose layers would outgrow their bound on a large map is refused before it is made.
python3 - "$H_DIR/large.png" <<'PY'
import struct, sys, zlib
side = 8192
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
pixels = zlib.compress((b"\0" + b"\0" * side) * side, 1)
header = struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))
PY
refused too-large "a team of 256 robots on a map of 8192 x 8192 cells would take 2184 MiB to keep which robot saw what, more than 2048 MiB" \
    --robots 256 "$H_DIR/large.png"

# --- drive files and outputs ----------------------------------------------------------------------
STARTS=(--start 1.5,1.5,0 --start 1.58,1.5,180 --start 1.2,1.2,90)
run_headless drives --robots 3 "${STARTS[@]}" --drive "$H_DIR/ahead.txt" \
    --drive "$H_DIR/ahead.txt" --drive "$H_DIR/turn.txt" --out "$H_DIR/drives" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "drives: status $STATUS: $(cat "$H_DIR/drives.stderr")"
[ ! -s "$H_DIR/drives.stdout" ] || head -1 "$H_DIR/drives.stdout" | grep -qv 'drawn' ||
    fail "given starts said as drawn: $(head -1 "$H_DIR/drives.stdout")"
head -1 "$H_DIR/drives/track.csv" | grep -qx 'step,time,robot,left_x,left_y,right_x,right_y,left_speed,right_speed,collided' ||
    fail "track.csv's header: $(head -1 "$H_DIR/drives/track.csv")"
awk -F, 'NR > 1 && ($1 != int((NR - 2) / 3) || $3 != (NR - 2) % 3 + 1) { bad = NR } END { exit bad ? 1 : NR != 901 }' \
    "$H_DIR/drives/track.csv" || fail "track.csv's rows are not three a step in robot order"
head -1 "$H_DIR/drives/coverage.csv" | grep -q ',reachable_seen_share,path_length,robot_1_seen_share,robot_2_seen_share,robot_3_seen_share$' ||
    fail "coverage.csv's header: $(head -1 "$H_DIR/drives/coverage.csv")"
# Robots 1 and 2 stand face to face and drive at each other: both count the contact, and neither
# wall; each robot's share is at most the team's, and the overlap adds them up.
[ "$(json '[(r["robot_collisions"] > 0, r["wall_collisions"]) for r in s["robots"][:2]]' "$H_DIR/drives")" = \
    "[(True, 0), (True, 0)]" ] || fail "the robots' contacts: $(cat "$H_DIR/drives/summary.json")"
[ "$(json 'abs(sum(r["reachable_seen_share"] for r in s["robots"]) / s["reachable_seen_share"] - 1 - s["overlap"]) < 1e-4 and s["overlap"] > 0 and all(r["reachable_seen_share"] <= s["reachable_seen_share"] for r in s["robots"])' "$H_DIR/drives")" = True ] ||
    fail "the shares and their overlap: $(cat "$H_DIR/drives/summary.json")"
[ "$(json '[r["start"] for r in s["robots"]]' "$H_DIR/drives")" = "[[1.5, 1.5, 0], [1.58, 1.5, 180], [1.2, 1.2, 90]]" ] ||
    fail "the robots' starts: $(json 's["robots"]' "$H_DIR/drives")"
# The team's path is its robots' added up, in summary.json and in coverage.csv's last row.
[ "$(json 's["robots"][2]["path_length"] < 0.05 < s["robots"][0]["path_length"] and abs(sum(r["path_length"] for r in s["robots"]) - s["path_length"]) < 1e-5' "$H_DIR/drives")" = True ] ||
    fail "the robots' paths: $(json 's["robots"]' "$H_DIR/drives")"
[ "$(tail -1 "$H_DIR/drives/coverage.csv" | cut -d, -f7)" = "$(json '"%.6f" % s["path_length"]' "$H_DIR/drives")" ] ||
    fail "coverage.csv's path is not the summary's: $(tail -1 "$H_DIR/drives/coverage.csv")"
# Robot 3 turns on the spot: its hue is in the overlay, beside today's colours.
[ "$(convert "$H_DIR/drives/overlay.png" -format %k info:)" -gt 8 ] || fail "overlay.png has few colours"

# One drive file for all, from drawn starts.
hash_outputs() {
    { cat "$1/learnt.png" "$1/overlay.png" "$1/track.csv" "$1/coverage.csv"
      grep -v -e '"wall_seconds"' -e '"realtime_factor"' "$1/summary.json"; } | sha256sum
}
run_headless threads-1 --robots 12 --start random --seed 3 --drive "$H_DIR/ahead.txt" \
    --out "$H_DIR/threads-1" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "drawn starts: status $STATUS: $(cat "$H_DIR/threads-1.stderr")"
# The starts drawn are said in the words --start takes; given back, they run the same team.
drawn=$(sed -n 's/^the starts drawn from seed 3: //p' "$H_DIR/threads-1.stdout")
[ "$(wc -w <<<"$drawn")" -eq 24 ] || fail "the starts drawn: $(head -1 "$H_DIR/threads-1.stdout")"
# shellcheck disable=SC2086
run_headless given --robots 12 $drawn --seed 3 --drive "$H_DIR/ahead.txt" --out "$H_DIR/given" "$BUNDLED"
[ "$(hash_outputs "$H_DIR/threads-1")" = "$(hash_outputs "$H_DIR/given")" ] ||
    fail "the drawn starts given back ran another team"

# Sensed by several threads, the team is the same bytes; so is a team with noise, slip and walls
# that hold, whose robots draw their own noise. --threads takes no more than the processors this
# process may use.
processors=$(nproc)
several=$((processors < 4 ? processors : 4))
run_headless threads-several --robots 12 --start random --seed 3 --drive "$H_DIR/ahead.txt" \
    --threads "$several" --out "$H_DIR/threads-several" "$BUNDLED"
[ "$(hash_outputs "$H_DIR/threads-1")" = "$(hash_outputs "$H_DIR/threads-several")" ] ||
    fail "$several threads ran another team: $(cat "$H_DIR/threads-several.stderr")"
NOISY=(--robots 12 --start random --seed 3 --drive "$H_DIR/ahead.txt" --range-noise 0.01,0.1
    --odometry-noise 0.05 --slip 0.1 --walls hold)
run_headless noisy-1 "${NOISY[@]}" --out "$H_DIR/noisy-1" "$BUNDLED"
run_headless noisy-several "${NOISY[@]}" --threads "$several" --out "$H_DIR/noisy-several" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "a noisy team: status $STATUS: $(cat "$H_DIR/noisy-several.stderr")"
[ "$(hash_outputs "$H_DIR/noisy-1")" = "$(hash_outputs "$H_DIR/noisy-several")" ] ||
    fail "$several threads ran another noisy team"
[ "$(hash_outputs "$H_DIR/noisy-1")" != "$(hash_outputs "$H_DIR/threads-1")" ] ||
    fail "slip and walls that hold changed nothing"
[ "$(json 's["walls"], s["noise"]["slip"]' "$H_DIR/noisy-1")" = "('hold', 0.1)" ] ||
    fail "the noisy team's summary: $(cat "$H_DIR/noisy-1/summary.json")"
# Explorers told their own noise, recorded: the record replays the team to the same bytes on
# several threads.
REALISM=(--range-noise 0.01,0.1 --odometry-noise 0.05 --slip 0.1 --walls hold)
run_headless noisy-explorers --robots 3 --start random --seed 4 --controller "$EXPLORER" \
    "${REALISM[@]}" --seconds 5 --record "$H_DIR/noisy.txt" --out "$H_DIR/noisy-explorers" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "noisy explorers: status $STATUS: $(cat "$H_DIR/noisy-explorers.stderr")"
run_headless noisy-replay --robots 3 --start random --seed 4 --drive "$H_DIR/noisy.txt" \
    "${REALISM[@]}" --threads "$several" --out "$H_DIR/noisy-replay" "$BUNDLED"
[ "$(hash_outputs "$H_DIR/noisy-explorers")" = "$(hash_outputs "$H_DIR/noisy-replay")" ] ||
    fail "the noisy team's record replayed another run: $(cat "$H_DIR/noisy-replay.stderr")"
refused threads-0 "--threads takes a whole number from 1 to $processors, not '0'" \
    --robots 2 --threads 0 "$BUNDLED"
refused threads-many "--threads takes a whole number from 1 to $processors, not '$((processors + 1))'" \
    --robots 2 --threads $((processors + 1)) "$BUNDLED"

# --- controllers --------------------------------------------------------------------------------
# One command for all: each robot's its own process, told which robot it drives; the example
# explorer drives a robot of a team unchanged.
run_headless told --robots 3 --start random --controller \
    "echo \$ROBOTNAV_ROBOT/\$ROBOTNAV_ROBOTS >>'$H_DIR/told.txt'; exec $EXPLORER" \
    --seconds 10 --out "$H_DIR/told" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "explorers: status $STATUS: $(cat "$H_DIR/told.stderr")"
[ "$(sort "$H_DIR/told.txt" | tr '\n' ' ')" = "1/3 2/3 3/3 " ] ||
    fail "the controllers were told: $(cat "$H_DIR/told.txt")"
[ "$(json 'all(r["path_length"] > 0.3 for r in s["robots"])' "$H_DIR/told")" = True ] ||
    fail "the explorers did not drive: $(json 's["robots"]' "$H_DIR/told")"

# A robot's controller that fails ends the run with status 3, naming the robot and the step,
# every output written.
FAILING='read -r line; echo uo; read -r line; exit 4'
run_headless failing --robots 2 --controller "while read -r line; do echo uo; done" \
    --controller "$FAILING" --out "$H_DIR/failing" "$BUNDLED"
[ "$STATUS" -eq 3 ] || fail "a failing robot's controller: status $STATUS"
grep -qxF 'robotnav-headless: robot 2: controller fault at step 1: it ended (exit status 4) without answering' \
    "$H_DIR/failing.stderr" || fail "a failing robot's controller: $(cat "$H_DIR/failing.stderr")"
for output in learnt.png overlay.png track.csv coverage.csv; do
    [ -s "$H_DIR/failing/$output" ] || fail "a failing robot's controller left no $output"
done
[ "$(json 's["steps"], s["ended"]' "$H_DIR/failing")" = \
    "(1, 'robot 2: controller fault at step 1: it ended (exit status 4) without answering')" ] ||
    fail "a failing robot's controller: $(cat "$H_DIR/failing/summary.json")"
[ "$(wc -l <"$H_DIR/failing/track.csv")" -eq 3 ] || fail "track.csv of the step run: $(cat "$H_DIR/failing/track.csv")"

# The team controller reads the robots' lines and answers a line a robot, robot 1 first.
TEAM='[ "$ROBOTNAV_ROBOTS" = 3 ] || exit 9; while read -r a && read -r b && read -r c; do
    [ "${a%% *}" = "${c%% *}" ] || exit 8; printf "uo\nul\njo\n"; done'
run_headless team --robots 3 --start random --team-controller "$TEAM" --seconds 3 \
    --out "$H_DIR/team" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "the team controller: status $STATUS: $(cat "$H_DIR/team.stderr")"
awk -F, 'NR > 1 && $3 == 1 && $8 > 0 && $9 > 0 { ahead = 1 } NR > 1 && $3 == 2 && $8 > 0 && $9 < 0 { spin = 1 }
    END { exit !(ahead && spin) }' "$H_DIR/team/track.csv" || fail "the team controller's keys were not each robot's"
# Fewer answers than robots, or more: status 3, the robot and the step named, outputs written.
while IFS='|' read -r name answers message; do
    [ -n "$name" ] || continue
    run_headless "$name" --robots 3 --timeout 0.5 --team-controller \
        "while read -r a && read -r b && read -r c; do printf '$answers'; done" --out "$H_DIR/$name" "$BUNDLED"
    [ "$STATUS" -eq 3 ] || fail "$name: status $STATUS"
    grep -qxF "robotnav-headless: $message" "$H_DIR/$name.stderr" || fail "$name: $(cat "$H_DIR/$name.stderr")"
    [ -s "$H_DIR/$name/summary.json" ] || fail "$name: no summary"
done <<ROWS
fewer|uo\\nuo\\n|robot 3: controller fault at step 0: no answer within 0.5 s (did it flush its answer?)
more|uo\\nuo\\nuo\\nuo\\n|controller fault at step 1: it answered more lines than the 3 robots before this exchange
ROWS
# --- a team's record ----------------------------------------------------------------------------
# Three explorers from drawn starts, kept in one file, replayed without them: the same run.
run_headless recorded --robots 3 --start random --seed 2 --controller "$EXPLORER" --seconds 20 \
    --record "$H_DIR/explorers.txt" --out "$H_DIR/recorded" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "a team's record: status $STATUS: $(cat "$H_DIR/recorded.stderr")"
[ "$(sed -n 2p "$H_DIR/explorers.txt")" = "robots 3" ] || fail "the record's team: $(head -3 "$H_DIR/explorers.txt")"
bad=$(tail -n +3 "$H_DIR/explorers.txt" | grep -Evx '[0-9]+\.[0-9][0-9] [123] (-|u?j?o?l?)' || true)
[ -z "$bad" ] || fail "team record lines not of the form TIME ROBOT KEYS: $bad"
[ "$(sed -n 3,5p "$H_DIR/explorers.txt" | cut -d' ' -f1,2 | tr '\n' ' ')" = "0.00 1 0.00 2 0.00 3 " ] ||
    fail "the record does not begin with every robot's keys: $(head -5 "$H_DIR/explorers.txt")"
[ "$(tail -n 1 "$H_DIR/explorers.txt" | cut -d' ' -f1,2)" = "20.00 1" ] ||
    fail "the record does not end at the end time: $(tail -n 1 "$H_DIR/explorers.txt")"
# shellcheck disable=SC2046
run_headless replayed --robots 3 $(sed -n 's/^the starts drawn from seed 2: //p' "$H_DIR/recorded.stdout") \
    --seed 2 --drive "$H_DIR/explorers.txt" --out "$H_DIR/replayed" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "a team's replay: status $STATUS: $(cat "$H_DIR/replayed.stderr")"
[ "$(hash_outputs "$H_DIR/recorded")" = "$(hash_outputs "$H_DIR/replayed")" ] ||
    fail "the team's replay made another run"
[ "$(json 's["steps"], all(r["path_length"] > 0.3 for r in s["robots"])' "$H_DIR/replayed")" = "(2000, True)" ] ||
    fail "the replay's robots: $(json 's["robots"]' "$H_DIR/replayed")"
# Recorded again from its own replay, the record is the same file.
run_headless rerecorded --robots 3 --start random --seed 2 --drive "$H_DIR/explorers.txt" \
    --record "$H_DIR/again.txt" "$BUNDLED"
cmp -s "$H_DIR/explorers.txt" "$H_DIR/again.txt" || fail "the replay's record differs from its record"
note "team runs checked"

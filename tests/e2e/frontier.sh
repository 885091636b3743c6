#!/usr/bin/env bash
# robotnav-frontier as a user runs it: at the runner's wheel on a closed room until it has
# explored it and holds still, the same run twice; at the wheels of a team of three; and what it
# refuses, on its own and as the runner reports it.
source "$(dirname "$0")/headless_lib.sh"
: "${ROBOTNAV_FRONTIER:?path of the robotnav-frontier program}"

# A closed room of 0.7 x 0.7 world units with a pillar, 120 x 120 cells.
ROOM=$H_DIR/room.png
make_map "$ROOM" -size 120x120 xc:'rgb(0,0,255)' -fill 'rgb(0,0,0)' -draw 'rectangle 46,46 73,73' \
    -fill 'rgb(0,0,255)' -draw 'rectangle 62,50 65,53'
# explore_twice NAME MAP ARGUMENTS...: the runner with the arguments on MAP twice, into
# $H_DIR/NAME1 and NAME2 (an argument RECORD is $H_DIR/NAME1.txt and NAME2.txt): both
# complete, drive the same track and see the room.
explore_twice() {
    local name=$1 map=$2 run
    shift 2
    for run in 1 2; do
        run_headless "$name$run" "${@/#RECORD/$H_DIR/$name$run.txt}" --out "$H_DIR/$name$run" "$map"
        [ "$STATUS" -eq 0 ] || fail "$name run $run ended with status $STATUS: $(cat "$H_DIR/$name$run.stderr")"
    done
    cmp -s "$H_DIR/${name}1/track.csv" "$H_DIR/${name}2/track.csv" || fail "the same $name run twice drove two tracks"
    share=$(summary_value "$H_DIR/${name}1" reachable_seen_share)
    note "$name explored: $share of its floor seen, $(summary_value "$H_DIR/${name}1" collisions) steps collided"
    awk -v s="$share" 'BEGIN { exit !(s >= 0.97) }' || fail "$name: only $share of the room seen"
}
explore_twice room "$ROOM" --controller "'$ROBOTNAV_FRONTIER' --cells 120" --seconds 40 \
    --record RECORD
# Done, it let go of the keys for good well before the end: the record's last change is to none.
last=$(grep -v '^#' "$H_DIR/room1.txt" | tail -2 | head -1)
case "$last" in
    *" -") ;;
    *) fail "the record's last change holds keys: '$last'" ;;
esac
awk -v t="${last%% *}" 'BEGIN { exit !(t < 35) }' || fail "it let go only at ${last%% *} s"

# A team of three as the runner's team controller (a team of ROBOTNAV_ROBOTS), in a closed room of
# 0.9 x 0.9 world units with a pillar, on a map of coarse cells (0.015 units), which the robots
# stamp wider than their axles: it explores the room together and then holds still, the same way
# twice.
TEAM_ROOM=$H_DIR/team-room.png
make_map "$TEAM_ROOM" -size 200x200 xc:'rgb(0,0,255)' -fill 'rgb(0,0,0)' -draw 'rectangle 70,70 129,129' \
    -fill 'rgb(0,0,255)' -draw 'rectangle 97,85 103,110'
explore_twice team "$TEAM_ROOM" --robots 3 --start 1.2,1.2,0 --start 1.8,1.8,180 --start 1.2,1.8,0 \
    --team-controller "'$ROBOTNAV_FRONTIER' --cells 200" --seconds 14
note "the team's overlap: $(summary_value "$H_DIR/team1" overlap)"
# Done, every robot stands still: in the last second's rows their speeds have decayed to
# nothing; and each robot saw some of the room itself.
tail -300 "$H_DIR/team1/track.csv" | awk -F, '$9 * $9 > 1e-18 || $10 * $10 > 1e-18 { exit 1 }' ||
    fail "a robot still moves at the end: $(tail -3 "$H_DIR/team1/track.csv")"
python3 - "$H_DIR/team1/summary.json" <<'PY' || fail "a robot of the team saw little itself"
import json, sys
robots = json.load(open(sys.argv[1]))["robots"]
assert len(robots) == 3 and all(r["reachable_seen_share"] > 0.1 for r in robots), robots
PY

# Refused on its own: an unknown option, a value that is no number, a line that is no state line
# (the first line good), input that ends within a line.
line="0 0.00 1.47 1.53 1.53 1.47 0 0 0$(printf ' 0.200%.0s' $(seq 133))"
expect_refusal() { # NAME STATUS WORDS COMMAND...
    local name=$1 want=$2 words=$3
    shift 3
    local status=0
    "$@" >"$H_DIR/$name.out" 2>"$H_DIR/$name.err" || status=$?
    [ "$status" -eq "$want" ] || fail "$name: status $status, not $want"
    grep -qF -- "$words" "$H_DIR/$name.err" || fail "$name: no '$words' in: $(cat "$H_DIR/$name.err")"
}
expect_refusal option 2 "robotnav-frontier: unknown option '--bogus'" "$ROBOTNAV_FRONTIER" --bogus
expect_refusal number 2 "--gain-scale: bad number '1e-3'" "$ROBOTNAV_FRONTIER" --gain-scale 1e-3
expect_refusal cells 2 "--cells: bad cells '0x5'" "$ROBOTNAV_FRONTIER" --cells 0x5
expect_refusal line 1 "line 2: field 5 'x' is not a number" \
    bash -c "printf '%s\n%s\n' '$line' '${line/1.53 1.47/x 1.47}' | '$ROBOTNAV_FRONTIER'"
expect_refusal partial 1 "line 2: the input ends within the line" \
    bash -c "printf '%s\n%s' '$line' '${line:0:20}' | '$ROBOTNAV_FRONTIER'"
[ "$(wc -l <"$H_DIR/line.out")" -eq 1 ] || fail "the good line before the bad one was not answered"
# A team's exchanges: lines of another count than its robots are found out by their steps, or by
# an input that ends within an exchange; a bad team size is a bad command line.
step1=${line/#0 0.00/1 0.01}
expect_refusal team-count 1 "line 3: step 1, not the exchange's step 0 (a team of 3 robots reads 3 lines" \
    bash -c "printf '%s\n%s\n%s\n' '$line' '$line' '$step1' | '$ROBOTNAV_FRONTIER' --robots 3"
[ "$(wc -l <"$H_DIR/team-count.out")" -eq 0 ] || fail "a team's exchange of the wrong lines was answered"
expect_refusal team-end 1 "the input ends within an exchange, after 1 of its 2 lines" \
    bash -c "printf '%s\n%s\n%s\n' '$line' '$line' '$step1' | '$ROBOTNAV_FRONTIER' --robots 2"
[ "$(wc -l <"$H_DIR/team-end.out")" -eq 2 ] || fail "the team's whole exchange was not answered"
expect_refusal robots 2 "--robots: bad count '257' (a team is 1 to 256 robots)" "$ROBOTNAV_FRONTIER" --robots 257
expect_refusal environment 2 "ROBOTNAV_ROBOTS: bad count '0' (a team is 1 to 256 robots)" \
    env ROBOTNAV_ROBOTS=0 "$ROBOTNAV_FRONTIER"
# One robot's own controller of a team (ROBOTNAV_ROBOT set) drives its robot alone.
printf '%s\n%s\n' "$line" "$step1" | ROBOTNAV_ROBOTS=3 ROBOTNAV_ROBOT=2 "$ROBOTNAV_FRONTIER" >"$H_DIR/own.out" ||
    fail "a robot's own controller of a team refused its lines"
[ "$(wc -l <"$H_DIR/own.out")" -eq 2 ] || fail "a robot's own controller answered $(wc -l <"$H_DIR/own.out") lines to 2"

# At the runner's wheel, a refusal is a controller fault: status 3, with the explorer's words.
run_headless fault --controller "'$ROBOTNAV_FRONTIER' --bogus" --seconds 1 --out "$H_DIR/fault" "$ROOM"
[ "$STATUS" -eq 3 ] || fail "the runner ended with status $STATUS, not 3"
grep -q "controller fault at step 0: it ended" "$H_DIR/fault.stderr" ||
    fail "no controller fault said: $(cat "$H_DIR/fault.stderr")"
grep -qF "unknown option '--bogus'" "$H_DIR/fault.stderr" || fail "the explorer's reason was lost"
echo "frontier: ok"

#!/usr/bin/env bash
# robotnav-frontier as a user runs it: at the runner's wheel on a closed room until it has
# explored it and holds still, the same run twice; and what it refuses, on its own and as the
# runner reports it.
source "$(dirname "$0")/headless_lib.sh"
: "${ROBOTNAV_FRONTIER:?path of the robotnav-frontier program}"

# A closed room of 0.7 x 0.7 world units with a pillar, 120 x 120 cells.
ROOM=$H_DIR/room.png
make_map "$ROOM" -size 120x120 xc:'rgb(0,0,255)' -fill 'rgb(0,0,0)' -draw 'rectangle 46,46 73,73' \
    -fill 'rgb(0,0,255)' -draw 'rectangle 62,50 65,53'
for run in 1 2; do
    run_headless room$run --controller "'$ROBOTNAV_FRONTIER' --cells 120" --seconds 40 \
        --record "$H_DIR/room$run.txt" --out "$H_DIR/room$run" "$ROOM"
    [ "$STATUS" -eq 0 ] || fail "run $run ended with status $STATUS: $(cat "$H_DIR/room$run.stderr")"
done
cmp -s "$H_DIR/room1/track.csv" "$H_DIR/room2/track.csv" || fail "the same run twice drove two tracks"
share=$(summary_value "$H_DIR/room1" reachable_seen_share)
note "the room explored: $share of its floor seen, $(summary_value "$H_DIR/room1" collisions) steps collided"
awk -v s="$share" 'BEGIN { exit !(s >= 0.97) }' || fail "only $share of the room seen"
# Done, it let go of the keys for good well before the end: the record's last change is to none.
last=$(grep -v '^#' "$H_DIR/room1.txt" | tail -2 | head -1)
case "$last" in
    *" -") ;;
    *) fail "the record's last change holds keys: '$last'" ;;
esac
awk -v t="${last%% *}" 'BEGIN { exit !(t < 35) }' || fail "it let go only at ${last%% *} s"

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

# At the runner's wheel, a refusal is a controller fault: status 3, with the explorer's words.
run_headless fault --controller "'$ROBOTNAV_FRONTIER' --bogus" --seconds 1 --out "$H_DIR/fault" "$ROOM"
[ "$STATUS" -eq 3 ] || fail "the runner ended with status $STATUS, not 3"
grep -q "controller fault at step 0: it ended" "$H_DIR/fault.stderr" ||
    fail "no controller fault said: $(cat "$H_DIR/fault.stderr")"
grep -qF "unknown option '--bogus'" "$H_DIR/fault.stderr" || fail "the explorer's reason was lost"
echo "frontier: ok"

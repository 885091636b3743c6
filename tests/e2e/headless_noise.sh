#!/usr/bin/env bash
# Noise, slip and walls that hold in robotnav-headless: noise that changes only what the
# controller is told and is drawn the same in every run of the same seed, the settings kept in
# summary.json and in a record, which replays them to the bit and refuses other settings.
source "$(dirname "$0")/headless_lib.sh"

BUNDLED=$ROBOTNAV_SOURCE/maps/sensors.jpg
# A controller that keeps the lines it reads and answers "uo" for 150 steps, then "u" (a shell
# loop: sh reads its input a byte at a time, so it takes no line ahead of its answer).
tee_controller() {
    echo "n=0; while read -r line; do printf '%s\n' \"\$line\" >>'$1'; n=\$((n + 1));" \
        "if [ \$n -le 150 ]; then echo uo; else echo u; fi; done"
}
NOISE=(--range-noise 0.01,0.2 --odometry-noise 0.05 --seed 9)

# --- noise on what the controller is told --------------------------------------------------------
run_headless exact --controller "$(tee_controller "$H_DIR/exact.lines")" --seconds 3 \
    --out "$H_DIR/exact" "$BUNDLED"
run_headless noisy --controller "$(tee_controller "$H_DIR/noisy.lines")" --seconds 3 \
    --out "$H_DIR/noisy" "${NOISE[@]}" "$BUNDLED"
run_headless again --controller "$(tee_controller "$H_DIR/again.lines")" --seconds 3 \
    --out "$H_DIR/again" "${NOISE[@]}" "$BUNDLED"
for run in exact noisy again; do
    [ "$(cat "$H_DIR/$run.stderr")" = "" ] || fail "$run: $(cat "$H_DIR/$run.stderr")"
done
cmp -s "$H_DIR/noisy.lines" "$H_DIR/again.lines" || fail "the same seed told other lines"
cmp -s "$H_DIR/noisy.lines" "$H_DIR/exact.lines" && fail "the noise told the exact lines"
# The world is the same: the same keys leave the same track and learnt grid.
for file in track.csv learnt.png; do
    cmp -s "$H_DIR/exact/$file" "$H_DIR/noisy/$file" || fail "the noise changed $file"
done
# Line 100's wheels (fields 3 to 6) have drifted from the track's row 98 and its ranges differ,
# each within the sensor's 0 to 0.2.
problem=$(awk -F'[ ,]' 'FNR == NR && $1 == 98 { track = $3 " " $4 " " $5 " " $6 }
    FNR != NR && $1 == 99 {
        if ($3 " " $4 " " $5 " " $6 == track) print "the wheels did not drift: " track
        for (i = 10; i <= NF; i++) if ($i < 0 || $i > 0.2) print "range " $i
    }' "$H_DIR/noisy/track.csv" "$H_DIR/noisy.lines")
[ -z "$problem" ] || fail "$problem"
# The settings are in summary.json as given; a run without them has neither member.
[ "$(summary_value "$H_DIR/noisy" noise)" = \
    "{'range': [0.01, 0.2], 'odometry': 0.05, 'slip': 0}" ] ||
    fail "summary.json's noise: $(grep noise "$H_DIR/noisy/summary.json")"
grep -q -e '"noise"' -e '"walls"' "$H_DIR/exact/summary.json" &&
    fail "a run without the options has them in summary.json"

# --- record and replay ---------------------------------------------------------------------------
SLIP=(--slip 0.2 --walls hold --seed 4)
run_headless recorded --controller "$(tee_controller /dev/null)" --seconds 4 "${SLIP[@]}" \
    --record "$H_DIR/record.txt" --out "$H_DIR/recorded" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "the recorded run: $(cat "$H_DIR/recorded.stderr")"
[ "$(head -n 1 "$H_DIR/record.txt")" = "# time keys; recorded with --range-noise 0,0 \
--odometry-noise 0 --slip 0.2 --walls hold --seed 4" ] || fail "the record's first line: $(head -n 1 "$H_DIR/record.txt")"
[ "$(summary_value "$H_DIR/recorded" walls)" = hold ] || fail "summary.json's walls"
run_headless replayed --drive "$H_DIR/record.txt" "${SLIP[@]}" --out "$H_DIR/replayed" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "the replay: $(cat "$H_DIR/replayed.stderr")"
for file in track.csv learnt.png coverage.csv; do
    cmp -s "$H_DIR/recorded/$file" "$H_DIR/replayed/$file" || fail "the replay's $file differs"
done
# The slip moved the robot off the drive's ideal: the run without it has another track.
run_headless ideal --drive "$H_DIR/record.txt" --out "$H_DIR/ideal" \
    --slip 0 "$BUNDLED"
[ "$STATUS" -eq 2 ] || fail "a replay with other settings: status $STATUS"
[ "$(cat "$H_DIR/ideal.stderr")" = "robotnav-headless: $H_DIR/record.txt: recorded with \
--range-noise 0,0 --odometry-noise 0 --slip 0.2 --walls hold --seed 4, replayed with \
--range-noise 0,0 --odometry-noise 0 --slip 0: a replay needs the settings of its record" ] ||
    fail "the refusal: $(cat "$H_DIR/ideal.stderr")"
[ -e "$H_DIR/ideal" ] && fail "a refused replay made its output folder"
run_headless bare --drive "$H_DIR/record.txt" --out "$H_DIR/bare" "$BUNDLED"
[ "$STATUS" -eq 2 ] && grep -q 'replayed with none of these options' "$H_DIR/bare.stderr" ||
    fail "a replay without the settings: status $STATUS: $(cat "$H_DIR/bare.stderr")"
grep -v '^#' "$H_DIR/record.txt" >"$H_DIR/timeline.txt"
run_headless unslipped --drive "$H_DIR/timeline.txt" --walls hold --out "$H_DIR/unslipped" "$BUNDLED"
[ "$STATUS" -eq 0 ] || fail "the timeline alone: $(cat "$H_DIR/unslipped.stderr")"
cmp -s "$H_DIR/recorded/track.csv" "$H_DIR/unslipped/track.csv" && fail "slip left the track as it was"

# --- a bad value ---------------------------------------------------------------------------------
run_headless bad --slip 1.5 --out "$H_DIR/bad" "$BUNDLED"
[ "$STATUS" -eq 2 ] && grep -q "^robotnav-headless: --slip takes a sigma from 0 to 1" "$H_DIR/bad.stderr" ||
    fail "--slip 1.5: status $STATUS: $(cat "$H_DIR/bad.stderr")"
echo "ok"

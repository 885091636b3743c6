#!/usr/bin/env bash
# A team in the window: the runner's team options, every robot's axle drawn in its hue, the wheel
# keys at robot 1, and the camera that follows a robot. A team driven by drive files or by a team
# controller makes the runner's run, byte for byte, stepped on one thread or on several.
source "$(dirname "$0")/lib.sh"
: "${ROBOTNAV_HEADLESS:?path of robotnav-headless}"

# An open floor with a wall across it at x = 2.25.
MAP=$E2E_DIR/map.png
make_map "$MAP" -size 120x120 xc:'rgb(0,0,20)' -fill 'rgb(0,0,255)' -draw 'rectangle 90,10 96,110'
printf '%s\n' '0 uo' '1 u' '1.5 uo' >"$E2E_DIR/d1.txt"
printf '%s\n' '0 o' '0.5 uo' '2 jl' >"$E2E_DIR/d2.txt"
printf '%s\n' '0 uo' '0.8 l' '1.6 uo' >"$E2E_DIR/d3.txt"
TEAM=(--robots 3 --start 1.5,1.5,0 --start 1.0,2.0,90 --start 2.0,1.0,180)
DRIVES=(--drive "$E2E_DIR/d1.txt" --drive "$E2E_DIR/d2.txt" --drive "$E2E_DIR/d3.txt")
# Robots 2 and 3's hues (session/robot_hues.h), robot 1 red.
HUE_2='rgb(255,246,38)'
HUE_3='rgb(38,255,92)'

start_window() {
    start_robotnav "$MAP" "$@"
}

# A team's runs compare their overlays too: each robot's track in its own hue.
SAME_FILES="learnt.png overlay.png track.csv coverage.csv"

# colour_centre FILE COLOUR FUZZ: "X Y N", the mean window pixel of the N pixels within FUZZ of
# COLOUR ("0 0 0" for none).
colour_centre() {
    local width
    width=$(identify -format '%w' "$1")
    convert "$1" -fuzz "$3" -fill white -opaque "$2" -fill black +opaque white -colorspace gray \
        -depth 8 gray:- | od -An -v -tu1 -w"$width" |
        awk '{ for (i = 1; i <= NF; i++) if ($i > 128) { x += i - 1; y += NR - 1; n++ } }
             END { if (n) printf "%d %d %d\n", x / n, y / n, n; else print "0 0 0" }'
}

# wait_stdout TEXT: waits until a line of stdout holds TEXT.
wait_stdout() {
    local i
    for ((i = 0; i < 300; i++)); do
        grep -qF -- "$1" "$E2E_DIR/stdout" && return 0
        alive
        sleep 0.1
    done
    fail "stdout never said '$1'"
}

# --- drive files: the runner's run, every robot drawn in its hue ---------------------------------
start_window "${TEAM[@]}" "${DRIVES[@]}" --seconds 3 --out "$E2E_DIR/window"
wait_window
axle_screenshot "$E2E_DIR/team.png"
wait_exit 30
[ "$EXIT_STATUS" -eq 0 ] || fail "a team's drive files: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
grep -qF "robotnav: the wheels follow the drive files '$E2E_DIR/d1.txt', '$E2E_DIR/d2.txt', \
'$E2E_DIR/d3.txt': the keys u, j, o and l are ignored" "$E2E_DIR/stderr" ||
    fail "no word of the drive files: $(cat "$E2E_DIR/stderr")"
headless drives "${TEAM[@]}" "${DRIVES[@]}" --seconds 3
same_outputs window drives
grep -q '"robot_collisions": [1-9]' "$E2E_DIR/drives/summary.json" || fail "the robots never met"
# Each axle is a line of about 33 pixels by 3 where its robot stands.
for hue in "$HUE_2" "$HUE_3"; do
    read -r x y n <<<"$(colour_centre "$E2E_DIR/team.png" "$hue" 8%)"
    [ "$n" -ge 20 ] || fail "no axle drawn in $hue ($n pixels)"
done
note "drive files: the runner's outputs; the axles in red, $HUE_2 and $HUE_3"

# --- every robot's fan drawn: the team standing, its rays about each robot -----------------------
start_window "${TEAM[@]}" --show-rays
wait_window
fresh_screenshot "$E2E_DIR/rays.png"
key_hold Escape 0.3
wait_exit 10
# The robots' places in the window (the camera above the map's middle, 333 pixels a unit), a box
# of the rays' reach about each.
for place in 500,350 333,183 667,517; do
    IFS=, read -r x y <<<"$place"
    convert "$E2E_DIR/rays.png" -crop "140x140+$((x - 70))+$((y - 70))" +repage "$E2E_DIR/box.png"
    read -r _ _ n <<<"$(colour_centre "$E2E_DIR/box.png" yellow 6%)"
    [ "$n" -ge 300 ] || fail "few rays drawn about ($x, $y): $n yellow pixels"
done
note "every robot's fan drawn"

# --- a team controller: its answers awaited across frames, the runner's run ----------------------
# The window steps the team on a thread a robot (as many as this process may use), the runner on
# one.
THREADS=$(($(nproc) < 3 ? $(nproc) : 3))
TEAM_CONTROLLER='mawk -W interactive '\''{ r = (NR - 1) % 3; print ($1 < 80 ? (r == 1 ? "o" : "uo") : (r == 2 ? "ul" : "uo")); fflush() }'\'
start_window "${TEAM[@]}" --team-controller "$TEAM_CONTROLLER" --seconds 2 --speed 4 \
    --threads "$THREADS" --record "$E2E_DIR/team-record.txt" --out "$E2E_DIR/team-window"
wait_exit 30
[ "$EXIT_STATUS" -eq 0 ] || fail "a team controller: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
headless team-controller "${TEAM[@]}" --team-controller "$TEAM_CONTROLLER" --seconds 2 \
    --record "$E2E_DIR/headless-record.txt"
same_outputs team-window team-controller
# The window's record of the team is the runner's, and replays the run without the controller.
cmp -s "$E2E_DIR/team-record.txt" "$E2E_DIR/headless-record.txt" ||
    fail "the window's team record differs from the runner's"
headless team-replay "${TEAM[@]}" --drive "$E2E_DIR/team-record.txt"
same_outputs team-window team-replay
note "a team controller on $THREADS threads: the runner's outputs and record; the record replays the run"

# --- a robot's controller that fails: named with its step, the window open, Escape ends with 3 ----
start_window --robots 2 --start 1.5,1.5,0 --start 1.0,2.0,90 \
    --controller 'while read -r line; do echo uo; done' \
    --controller 'read -r line; echo uo; read -r line; exit 4' --out "$E2E_DIR/fault"
wait_window
for ((i = 0; i < 300; i++)); do
    grep -q 'stand still' "$E2E_DIR/stderr" && break
    alive
    sleep 0.1
done
grep -qxF 'robotnav: robot 2: controller fault at step 1: it ended (exit status 4) without answering' \
    "$E2E_DIR/stderr" || fail "robot 2's fault: $(cat "$E2E_DIR/stderr")"
grep -qxF 'robotnav: the robots stand still; Escape ends the program' "$E2E_DIR/stderr" ||
    fail "the robots standing: $(cat "$E2E_DIR/stderr")"
wait_more_reports 2
key_hold Escape 0.3
wait_exit 10
[ "$EXIT_STATUS" -eq 3 ] || fail "Escape after robot 2's fault: status $EXIT_STATUS, not 3"
[ "$(wc -l <"$E2E_DIR/fault/track.csv")" -eq 3 ] || fail "not the one step before the fault"
note "robot 2's controller fault: named, the window open, status 3"

# --- the keys drive robot 1; the camera follows it -------------------------------------------------
# Robot 1 starts far left of the default view's middle and is driven into the wall; the camera,
# which starts right above it, keeps it in the middle of the window all the way.
start_window --robots 2 --start 0.6,1.5,0 --start 0.6,0.9,0 --follow --out "$E2E_DIR/follow"
wait_window
wait_reports 3
axle_screenshot "$E2E_DIR/follow-start.png"
keys_down u o
wait_stdout 'COLLISION DETECTED!'
axle_screenshot "$E2E_DIR/follow-wall.png"
keys_up u o
key_hold Escape 0.3
wait_exit 10
[ "$EXIT_STATUS" -eq 0 ] || fail "--follow: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
for shot in follow-start follow-wall; do
    read -r x y n <<<"$(colour_centre "$E2E_DIR/$shot.png" red 20%)"
    near "$x" 500 12 && near "$y" 350 12 || fail "$shot: robot 1's axle at ($x, $y), not in the middle"
done
differing=$(differing_pixels "$E2E_DIR/follow-start.png" "$E2E_DIR/follow-wall.png" 15)
[ "$differing" -ge 2000 ] || fail "the view did not move with the robot ($differing pixels changed)"
awk -F, 'NR > 1 && $3 == 1 && $4 > 2.1 { far = 1 }
    NR > 1 && $3 == 2 { if (x == "") x = $4; if ($4 != x || $8 != 0 || $9 != 0) moved = 1 }
    END { exit !(far && !moved) }' "$E2E_DIR/follow/track.csv" ||
    fail "the keys did not drive robot 1 alone: $(tail -n 2 "$E2E_DIR/follow/track.csv")"
note "the keys drove robot 1 to the wall, the camera over it"

# --follow-robot K: robot 2 of a team, driven into the wall by its drive file.
printf '0 -\n' >"$E2E_DIR/still.txt"
printf '0 uo\n' >"$E2E_DIR/ahead.txt"
start_window --robots 2 --start 1.2,0.9,0 --start 1.2,1.5,0 --drive "$E2E_DIR/still.txt" \
    --drive "$E2E_DIR/ahead.txt" --follow-robot 2
wait_window
wait_stdout 'COLLISION DETECTED!'
axle_screenshot "$E2E_DIR/follow-2.png"
read -r x y n <<<"$(colour_centre "$E2E_DIR/follow-2.png" "$HUE_2" 8%)"
[ "$n" -ge 20 ] && near "$x" 500 12 && near "$y" 350 12 ||
    fail "robot 2's axle at ($x, $y) ($n pixels), not in the middle"
key_hold Escape 0.3
wait_exit 10
note "--follow-robot 2: the camera over robot 2"

# --- bad team options: refused before any window, nothing written ----------------------------------
while IFS='|' read -r args words; do
    eval "set -- $args"
    start_window "$@" --out "$E2E_DIR/bad"
    wait_exit 10
    [ "$EXIT_STATUS" -eq 2 ] || fail "$args: status $EXIT_STATUS, not 2"
    grep -qF -- "$words" "$E2E_DIR/stderr" || fail "$args: said '$(cat "$E2E_DIR/stderr")', not '$words'"
    [ ! -e "$E2E_DIR/bad" ] || fail "$args: the output folder was made"
done <<CASES
--robots 0|robotnav: --robots takes a whole number from 1 to 256, not '0'
--robots 3 --drive $E2E_DIR/d1.txt --drive $E2E_DIR/d2.txt|robotnav: 2 --drive given for 3 robots
--robots 2 --start 1.5,1.5,0 --start 1.505,1.5,0|robotnav: can't start there: robots 1 and 2 touch
--robots 2 --team-controller cat --controller cat|robotnav: --team-controller drives every robot
--robots 2 --follow-robot 3|robotnav: --follow-robot 3: the team has 2 robots
--follow-robot 0|robotnav: --follow-robot takes a whole number from 1 to 256, not '0'
--robots 2 --threads 0|robotnav: --threads takes a whole number from 1 to $(nproc), not '0'
CASES
echo "window_team: ok"

#!/usr/bin/env bash
# Watch, record, replay: robotnav with a drive file, a controller or the keyboard, its keys recorded
# and its outputs written, against robotnav-headless on the same map. Every replay is exact: the
# same learnt.png and track.csv, byte for byte, and the same summary.json but for the wall clock's
# members, whether a frame runs one step or many (--speed 20), whatever ended the window (Escape,
# --seconds, SIGTERM). Bad options are refused before the window opens, with nothing written; a
# controller that fails or hangs leaves the window open, the robot standing, and Escape ends with 3.
source "$(dirname "$0")/lib.sh"
: "${ROBOTNAV_HEADLESS:?path of robotnav-headless}"

# A small floor with a wall ahead of the start (the drives reach it, 0.3 units on) and a grey patch whose rays
# end early.
MAP=$E2E_DIR/map.png
make_map "$MAP" -size 120x120 xc:'rgb(0,0,20)' \
    -fill 'rgb(0,0,255)' -draw 'rectangle 72,10 80,110' \
    -fill 'rgb(0,0,100)' -draw 'rectangle 40,70 70,110'
DRIVE=$E2E_DIR/drive.txt
printf '%s\n' '0 uo' '0.8 u' '1.15 uo' '1.9 -' '2.3 jl' '2.6 o' >"$DRIVE"

# start_window ARGUMENTS...: robotnav with the arguments in a fresh run folder holding MAP.
start_window() {
    start_robotnav "$MAP" "$@"
}

# --- a drive file in the window and in the runner ------------------------------------------------
# At the clock's pace (a frame is shorter than a step, most run one or none) and twenty times
# faster (every frame runs several).
for speed in 1 20; do
    start_window --drive "$DRIVE" --seconds 3.2 --speed "$speed" --out "$E2E_DIR/window-$speed"
    wait_exit 30
    [ "$EXIT_STATUS" -eq 0 ] || fail "--drive --speed $speed: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
    grep -qx "robotnav: the wheels follow the drive file '$DRIVE': the keys u, j, o and l are ignored" \
        "$E2E_DIR/stderr" || fail "no word that the keys are ignored: $(cat "$E2E_DIR/stderr")"
    grep -q '^COLLISION DETECTED!$' "$E2E_DIR/stdout" || fail "the drive never reached the wall"
done
headless drive --drive "$DRIVE" --seconds 3.2
same_outputs window-1 drive
same_outputs window-20 drive
[ "$(tail -n 1 "$E2E_DIR/drive/track.csv" | cut -d, -f1)" = 319 ] || fail "not 320 steps"
note "a drive file: the same 320 steps at speed 1 and 20"

# --- keys typed into the window, recorded, replayed by the runner --------------------------------
start_window --record "$E2E_DIR/typed.txt" --out "$E2E_DIR/typed"
wait_window
wait_reports 3
key_hold u 0.4
keys_down u o
sleep 0.6
keys_up u o
key_hold l 0.3
# Steps with no key held before Escape: on a loaded machine the release and Escape could
# otherwise reach the same frame, whose run then rightly ends with l held.
wait_more_reports 2
key_hold Escape 0.3
wait_exit 10
[ "$EXIT_STATUS" -eq 0 ] || fail "typed keys: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
# Exact times, one line a change, the last at the end time with the keys held last.
bad=$(grep -v '^#' "$E2E_DIR/typed.txt" | grep -Evx '[0-9]+\.[0-9][0-9] (-|u?j?o?l?)' || true)
[ -z "$bad" ] || fail "record lines not of the form TIME KEYS: $bad"
grep -q ' uo$' "$E2E_DIR/typed.txt" || fail "the record holds no 'uo': $(cat "$E2E_DIR/typed.txt")"
steps=$(($(wc -l <"$E2E_DIR/typed/track.csv") - 1))
last=$(tail -n 1 "$E2E_DIR/typed.txt")
[ "$last" = "$(printf '%d.%02d -' $((steps / 100)) $((steps % 100)))" ] ||
    fail "the record ends with '$last', not at the end time of $steps steps with no key"
headless typed-replay --drive "$E2E_DIR/typed.txt"
same_outputs typed typed-replay
note "typed keys: $steps steps replayed exactly"

# --- a controller in the window and in the runner -------------------------------------------------
CONTROLLER='mawk -W interactive '\''{ k = $1 < 120 ? "uo" : $1 < 170 ? "o" : "ul"; if ($9 == 1) k = "jl"; print k; fflush() }'\'
start_window --controller "$CONTROLLER" --every 3 --seconds 2.5 --speed 5 --out "$E2E_DIR/ctl-window"
wait_exit 30
[ "$EXIT_STATUS" -eq 0 ] || fail "--controller: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
headless ctl --controller "$CONTROLLER" --every 3 --seconds 2.5
same_outputs ctl-window ctl
note "a controller: the same run in both"
# With noise, slip and walls that hold: the controller turns where a ray ahead reads short, so
# its keys follow the noisy lines, and both programs still make the same run.
NOISY='mawk -W interactive '\''{ k = $1 < 60 || $80 > 0.15 ? "uo" : "ul"; print k; fflush() }'\'
REALISM=(--range-noise 0.03,0.2 --odometry-noise 0.05 --slip 0.2 --walls hold --seed 3)
start_window --controller "$NOISY" --seconds 2.5 --speed 5 "${REALISM[@]}" --out "$E2E_DIR/noisy-window"
wait_exit 30
[ "$EXIT_STATUS" -eq 0 ] || fail "--controller with noise: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
headless noisy --controller "$NOISY" --seconds 2.5 "${REALISM[@]}"
same_outputs noisy-window noisy
grep -q '"walls": "hold"' "$E2E_DIR/noisy-window/summary.json" || fail "the window's summary: no walls"
note "a controller with noise: the same run in both"

# --- a recording ended by SIGTERM replays to the outputs written then ----------------------------
start_window --drive "$DRIVE" --record "$E2E_DIR/term.txt" --out "$E2E_DIR/term"
wait_window
wait_reports 5
kill -TERM "$ROBOTNAV_PID"
wait_exit 10
[ "$EXIT_STATUS" -eq 130 ] || fail "SIGTERM: status $EXIT_STATUS, not 130"
grep -q '^robotnav: interrupted at step [0-9]*$' "$E2E_DIR/stderr" ||
    fail "no word of the interruption: $(cat "$E2E_DIR/stderr")"
grep -q '"ended": "interrupted at step' "$E2E_DIR/term/summary.json" || fail "summary: not interrupted"
headless term-replay --drive "$E2E_DIR/term.txt"
same_outputs term term-replay ended
note "SIGTERM after $(($(wc -l <"$E2E_DIR/term/track.csv") - 1)) steps: replayed exactly"

# --- the rays drawn, and nothing else changed by them ---------------------------------------------
# yellow_pixels FILE: how many pixels are (nearly) pure yellow, the rays' colour.
yellow_pixels() {
    convert "$1" -fuzz 15% -fill white -opaque yellow -fill black +opaque white \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}
for rays in "" --show-rays; do
    start_window --drive "$DRIVE" --seconds 2 $rays --out "$E2E_DIR/rays$rays"
    wait_window
    wait_reports 3
    screenshot "$E2E_DIR/rays$rays.png"
    wait_exit 30
done
[ "$(yellow_pixels "$E2E_DIR/rays.png")" -eq 0 ] || fail "yellow pixels without --show-rays"
[ "$(yellow_pixels "$E2E_DIR/rays--show-rays.png")" -ge 200 ] || fail "no rays drawn with --show-rays"
same_outputs rays rays--show-rays

# --- a controller that fails, and one that hangs ---------------------------------------------------
# notice_letters FILE: how many pixels of the band along the window's top edge are white, the
# notice's letters (the scene has no white).
notice_letters() {
    convert "$1" -crop 1000x24+0+0 +repage -fuzz 5% -fill black +opaque white -fill white \
        -opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}
# wait_stderr TEXT: waits until a line of stderr holds TEXT.
wait_stderr() {
    local i
    for ((i = 0; i < 300; i++)); do
        grep -qF -- "$1" "$E2E_DIR/stderr" && return 0
        alive
        sleep 0.1
    done
    fail "stderr never said '$1': $(cat "$E2E_DIR/stderr")"
}
start_window --controller 'mawk -W interactive '\''{ print ($1 < 40 ? "uo" : "ux"); fflush() }'\' \
    --out "$E2E_DIR/fault"
wait_window
wait_stderr 'controller fault'
grep -qx "robotnav: controller fault at step 40: it answered 'ux': unknown key 'x' (the keys are u, j, o, l)" \
    "$E2E_DIR/stderr" || fail "the fault's message: $(cat "$E2E_DIR/stderr")"
wait_more_reports 3
alive
key_hold Escape 0.3
wait_exit 10
[ "$EXIT_STATUS" -eq 3 ] || fail "Escape after a fault: status $EXIT_STATUS, not 3"
[ "$(($(wc -l <"$E2E_DIR/fault/track.csv") - 1))" -eq 40 ] || fail "steps after the fault"
start_window --controller 'sleep 60' --timeout 0.5
wait_window
wait_stderr 'no answer within'
before=$(report_count)
wait_more_reports 3
grep -qx "robotnav: controller fault at step 0: no answer within 0.5 s (did it flush its answer?)" \
    "$E2E_DIR/stderr" || fail "the hang's message: $(cat "$E2E_DIR/stderr")"
screenshot "$E2E_DIR/fault.png"
[ "$(notice_letters "$E2E_DIR/fault.png")" -ge 200 ] || fail "the fault is not shown over the scene"
note "a controller past its timeout: frames went on ($before reports, then more), the fault shown"
key_hold Escape 0.3
wait_exit 10
[ "$EXIT_STATUS" -eq 3 ] || fail "Escape after a hang: status $EXIT_STATUS, not 3"

# A controller that stops answering at step 30 with a day to answer in: the window waits for it
# without blocking its frames. The frames, the camera and Escape work meanwhile; the wait is said
# once on stderr and shown over the scene; Escape ends with the controller's fault, status 3,
# and the outputs of the 30 steps written.
start_window --controller 'mawk -W interactive '\''$1 < 30 { print "uo"; fflush() }'\' \
    --timeout 86400 --out "$E2E_DIR/hung"
wait_window
wait_stderr "waiting for the controller's answer"
grep -qx "robotnav: waiting for the controller's answer to step 30 (it may take 86400 s); Escape ends the run" \
    "$E2E_DIR/stderr" || fail "the wait's message: $(cat "$E2E_DIR/stderr")"
wait_more_reports 3
fresh_screenshot "$E2E_DIR/hung-before.png"
[ "$(notice_letters "$E2E_DIR/hung-before.png")" -ge 200 ] || fail "the wait is not shown over the scene"
# A downward drag tilts the view, which then shows the sky along the top.
focus_window
drag 1 500 350 0 200 5
fresh_screenshot "$E2E_DIR/hung-after.png"
n=$(differing_pixels "$E2E_DIR/hung-before.png" "$E2E_DIR/hung-after.png" 15)
[ "$n" -ge 5000 ] || fail "the camera did not move while the window waited ($n pixels changed)"
[ "$(grep -c 'waiting for' "$E2E_DIR/stderr")" -eq 1 ] || fail "the wait said more than once"
key_hold Escape 0.3
wait_exit 10
[ "$EXIT_STATUS" -eq 3 ] || fail "Escape in a wait: status $EXIT_STATUS, not 3"
fault_line='controller fault at step 30: no answer after [0-9.]+ s, when the run was ended \(did it flush its answer\?\)'
grep -Eqx "robotnav: $fault_line" "$E2E_DIR/stderr" || fail "the wait's end: $(cat "$E2E_DIR/stderr")"
grep -Eq "\"ended\": \"$fault_line\"" "$E2E_DIR/hung/summary.json" ||
    fail "summary: $(grep ended "$E2E_DIR/hung/summary.json")"
[ "$(($(wc -l <"$E2E_DIR/hung/track.csv") - 1))" -eq 30 ] || fail "not 30 steps before the wait"
note "a controller that stopped answering: frames, camera and Escape went on"

# --- bad options: refused before any window, nothing written ---------------------------------------
# A folder under a file cannot be made, even by root.
while IFS='|' read -r args words; do
    eval "set -- $args"
    start_window "$@" --record "$E2E_DIR/bad-record.txt"
    wait_exit 10
    [ "$EXIT_STATUS" -eq 2 ] || fail "$args: status $EXIT_STATUS, not 2"
    grep -qF -- "$words" "$E2E_DIR/stderr" || fail "$args: said '$(cat "$E2E_DIR/stderr")', not '$words'"
    [ ! -e "$E2E_DIR/bad-record.txt" ] || [ "$args" = "" ] || fail "$args: the record was written"
    # Only a refusal after the map has loaded follows its picture.
    [ ! -s "$E2E_DIR/stdout" ] || [[ "$words" = *start* || "$words" = *write* ]] ||
        fail "$args: wrote to standard output"
done <<CASES
--speed 0|robotnav: --speed takes a factor above 0 and up to 100 (as in 20 or 0.5), not '0'
--speed 100.5|--speed takes a factor above 0 and up to 100
--seconds 1e1|robotnav: --seconds: bad time '1e1'
--every 0|robotnav: --every takes a whole number of steps from 1 on, not '0'
--timeout 0|robotnav: --timeout takes seconds above 0 and up to a day
--drive nowhere.txt|robotnav: nowhere.txt:
--drive $DRIVE --controller cat|robotnav: --drive and --controller exclude each other
--start 1,2|robotnav: --start:
--out $DRIVE/out|robotnav: can't write the outputs: $DRIVE/out: Not a directory
--bogus|robotnav: unknown option '--bogus'
extra|robotnav: unexpected argument 'extra'
CASES
start_window --record "$DRIVE/r.txt" --out "$E2E_DIR/unwritten"
wait_exit 10
[ "$EXIT_STATUS" -eq 2 ] && grep -qx "robotnav: can't write the record: $DRIVE/r.txt: Not a directory" \
    "$E2E_DIR/stderr" || fail "an unwritable record: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
[ ! -e "$E2E_DIR/unwritten" ] || fail "an unwritable record: the output folder was made"
# A record that would overwrite the drive file it replays, here through a link.
ln -s "$DRIVE" "$E2E_DIR/drive-link"
cp "$DRIVE" "$E2E_DIR/drive.before"
start_window --drive "$DRIVE" --record "$E2E_DIR/drive-link" --out "$E2E_DIR/onto-drive"
wait_exit 10
[ "$EXIT_STATUS" -eq 2 ] && grep -qxF "robotnav: can't write the record: $E2E_DIR/drive-link: the \
same file as the drive file $DRIVE, which it would overwrite" "$E2E_DIR/stderr" ||
    fail "a record onto its drive file: status $EXIT_STATUS: $(cat "$E2E_DIR/stderr")"
cmp -s "$DRIVE" "$E2E_DIR/drive.before" || fail "the record overwrote the drive file"
[ ! -e "$E2E_DIR/onto-drive" ] || fail "a record onto its drive file: the output folder was made"
echo "replay: ok"

#!/usr/bin/env bash
# Long runs of the real program without waiting days for them. The clock_shift library, preloaded
# into robotnav, moves GLUT's elapsed-time clock ahead; and since catching the simulation up from
# 0 to there would take millions of steps in the first frame, gdb puts the simulated clock just
# behind it at the breakpoint on glutMainLoop, after start-up and before the first frame.
#
#   2^17 s:          a step adds 2^-6 s to the float clock: the simulation runs on, frames keep
#                    coming and the robot can be driven.
#   2^18 s:          a step no longer changes the clock: every frame still ends, the reports go
#                    on, Escape ends the program with status 0.
#   2^31 ms - 3 s:   GLUT's int millisecond count wraps to negative about 3 s into the run: the
#                    reports go on past the wrap and the map keeps blinking.
source "$(dirname "$0")/lib.sh"

: "${ROBOTNAV_CLOCK_SHIFT:?path of the clock_shift library}"
command -v gdb >/dev/null || fail "gdb is needed (scripts/setup.sh test installs it)"

MAP=$ROBOTNAV_SOURCE/maps/sensors.jpg
SHOTS=$E2E_DIR/shots
mkdir -p "$SHOTS"

trap 'xdotool keyup --delay 0 u o Escape 2>/dev/null || true; e2e_cleanup' EXIT

# start_shifted SHIFT_MS SIMTIME: starts robotnav on the bundled map, like start_robotnav, with
# GLUT's clock SHIFT_MS milliseconds ahead and the simulated clock set to SIMTIME before the
# first frame. ROBOTNAV_PID is gdb's, whose exit status is the program's (99 if a signal ended
# it). Ending gdb ends the program too.
start_shifted() {
    local shift=$1 sim=$2 i
    RUN_DIR=$E2E_DIR/run
    rm -rf "$RUN_DIR"
    mkdir -p "$RUN_DIR"
    cp -- "$MAP" "$RUN_DIR/sensors.jpg"
    : >"$E2E_DIR/stdout"
    : >"$E2E_DIR/stderr"
    # A sanitized build would refuse a library preloaded ahead of its runtime, and its leak
    # checker cannot run under gdb.
    cat >"$E2E_DIR/start.gdb" <<EOF
set pagination off
set confirm off
set debuginfod enabled off
set breakpoint pending on
set environment LD_PRELOAD=$ROBOTNAV_CLOCK_SHIFT
set environment ROBOTNAV_CLOCK_SHIFT_MS=$shift
set environment ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0
break glutMainLoop
run >$E2E_DIR/stdout 2>$E2E_DIR/stderr
set var simTime = $sim
print simTime
continue
if \$_isvoid(\$_exitcode)
  quit 99
end
quit \$_exitcode
EOF
    WINDOW=
    # Made before gdb starts, so that the wait below can read it at once.
    : >"$E2E_DIR/gdb.log"
    (cd "$RUN_DIR" && ulimit -c 0 &&
        exec gdb -q -batch -nx -x "$E2E_DIR/start.gdb" "$ROBOTNAV" >"$E2E_DIR/gdb.log" 2>&1) &
    ROBOTNAV_PID=$!
    for ((i = 0; i < 300; i++)); do
        SIM_SET=$(sed -n 's/^\$1 = //p' "$E2E_DIR/gdb.log")
        [ -n "$SIM_SET" ] && break
        running "$ROBOTNAV_PID" || fail "gdb ended before the first frame: $(cat "$E2E_DIR/gdb.log")"
        sleep 0.1
    done
    [ -n "$SIM_SET" ] || fail "gdb did not stop at glutMainLoop: $(cat "$E2E_DIR/gdb.log")"
    note "clock $shift ms ahead, simulated clock set to $SIM_SET"
}

# red_bounds FILE: "COUNT X0 X1 Y0 Y1", the number of pure-ish red pixels (red 200 or more,
# green and blue 60 or less: the robot's axle) and the columns and rows they span ("0" alone
# when there are none).
red_bounds() {
    convert "$1" -separate \
        \( -clone 0 -threshold 78% \) \( -clone 1 -negate -threshold 76% \) \
        \( -clone 2 -negate -threshold 76% \) -delete 0-2 -evaluate-sequence min \
        -format '%[fx:int(mean*w*h+0.5)] %@' info: 2>/dev/null |
        awk '{ if ($1 == 0 || split($2, g, /[x+]/) != 4) { print 0; exit }
               print $1, g[3], g[3] + g[1] - 1, g[4], g[4] + g[2] - 1 }'
}

# red_shot NAME: screenshots until one shows the axle line (a frame that ran no step draws none)
# and sets SHOT to it and RED to its red_bounds.
red_shot() {
    local i
    for ((i = 0; i < 60; i++)); do
        SHOT=$SHOTS/$1-$i.png
        screenshot "$SHOT"
        RED=$(red_bounds "$SHOT")
        [ "${RED%% *}" -ge 20 ] && return 0
        sleep 0.05
    done
    fail "$1: no screenshot shows the robot's axle line"
}

# Where the map is in the window at the start: the camera looks straight down from
# (1.5, 1.5, 1.5), world (1.5, 1.5) at pixel (500, 350), 350 / (1.5 tan 35 degrees) pixels to a
# world unit, world y up the window.
PX_PER_UNIT=$(awk 'BEGIN { printf "%.4f", 350 / (1.5 * sin(35 * atan2(0, -1) / 180) / cos(35 * atan2(0, -1) / 180)) }')
# window_x WORLD_X, window_y WORLD_Y: the pixel column or row of a world coordinate.
window_x() { awk -v s="$PX_PER_UNIT" -v x="$1" 'BEGIN { printf "%d", 500 + (x - 1.5) * s }'; }
window_y() { awk -v s="$PX_PER_UNIT" -v y="$1" 'BEGIN { printf "%d", 350 - (y - 1.5) * s }'; }

# blink_of FILE: "off", "on" or "unclear" for a picture of the map with nothing learnt yet,
# from a patch inside the wall across image rows 190 to 201 (world y 1.99 to 2.05) at world x
# 0.7: unseen wall is black while the blink is off and dark grey (25) while it is on.
BLINK_X=$(window_x 0.69)
BLINK_Y=$(window_y 2.03)
blink_of() {
    local r g b
    read -r r g b <<<"$(region_mean "$1" "$BLINK_X" "$BLINK_Y" 6 4)"
    if [ "$r" -eq 0 ] && [ "$g" -eq 0 ] && [ "$b" -eq 0 ]; then
        echo off
    elif [ "$r" -ge 18 ] && [ "$r" -le 27 ] && [ "$r" = "$g" ] && [ "$g" = "$b" ]; then
        echo on
    else
        echo unclear
    fi
}

collisions() { grep -c 'COLLISION' "$E2E_DIR/stdout" || true; }

# end_with_escape: Escape ends the program with status 0, having written nothing to stderr, and
# stdout holds the map picture, then only frame-rate reports and collision lines.
end_with_escape() {
    local bad
    key_hold Escape 0.5
    wait_exit 20
    [ "$EXIT_STATUS" -eq 0 ] ||
        fail "Escape ended robotnav with status $EXIT_STATUS; gdb: $(tail -n 5 "$E2E_DIR/gdb.log")"
    [ ! -s "$E2E_DIR/stderr" ] || fail "robotnav wrote to stderr: $(head -c 400 "$E2E_DIR/stderr")"
    [ "$(head -n 60 "$E2E_DIR/stdout")" = "$(map_picture "$MAP")" ] ||
        fail "the map picture is not that of the bundled map"
    bad=$(tail -n +61 "$E2E_DIR/stdout" |
        grep -Evx 'COLLISION DETECTED!|(inf|[0-9]+\.[0-9]) frames/sec, [0-9]+\.[0-9]{2} ms/frame' |
        head -n 3 || true)
    [ -z "$bad" ] || fail "stdout has lines that are neither a report nor the collision message: $bad"
    [ "$(tail -c 1 "$E2E_DIR/stdout" | od -An -tx1 | tr -d ' ')" = 0a ] ||
        fail "stdout does not end with a newline"
}

# --- 2^17 s: the simulation still runs ----------------------------------------------------------
start_shifted $(((1 << 17) * 1000)) $(((1 << 17) - 1))
[ "$SIM_SET" = 131071 ] || fail "simTime set to $SIM_SET, not 131071"
wait_window
wait_reports 3
red_shot start-17
read -r _ x0 x1 y0 y1 <<<"$RED"
note "axle at the start: pixels x $x0..$x1, y $y0..$y1"
# The axle stands across the middle, 0.1 long along y, facing +x.
near "$(((x0 + x1) / 2))" 500 6 && near "$(((y0 + y1) / 2))" 350 6 ||
    fail "the axle is not in the middle at the start: x $x0..$x1, y $y0..$y1"
keys_down u o
sleep 1.5
keys_up u o
red_shot driven-17
read -r _ dx0 dx1 dy0 dy1 <<<"$RED"
note "axle after driving: pixels x $dx0..$dx1, y $dy0..$dy1"
# Ahead along +x by a clear margin (at full drive it goes about 0.27 world units a second of
# simulated time, here 0.64 of real time), still across the same line.
[ "$dx0" -ge $((x0 + 20)) ] || fail "u and o did not drive the robot ahead: x $x0 -> $dx0"
near "$(((dy0 + dy1) / 2))" "$(((y0 + y1) / 2))" 8 ||
    fail "the robot left its line while driving straight: y $y0..$y1 -> $dy0..$dy1"
[ "$(collisions)" -eq 0 ] || fail "collision in the free middle room: $(grep -m 1 COLLISION "$E2E_DIR/stdout")"
wait_more_reports 5
end_with_escape
note "2^17 s: $(report_count) reports"

# --- 2^18 s: the simulated clock can no longer move --------------------------------------------
start_shifted $(((1 << 18) * 1000)) $((1 << 18))
[ "$SIM_SET" = 262144 ] || fail "simTime set to $SIM_SET, not 262144"
wait_window
wait_reports 1
# Frames keep ending: the reports go on for seconds (each is at least 0.1 s after the last).
wait_more_reports 30
alive
keys_down u o
sleep 1
keys_up u o
screenshot "$SHOTS/frozen-18.png"
note "2^18 s: with u and o held, $(red_bounds "$SHOTS/frozen-18.png" | cut -d' ' -f1) red pixels (the simulation stands still)"
wait_more_reports 5
end_with_escape
note "2^18 s: $(report_count) reports"

# --- 2^31 ms - 3 s: GLUT's int count wraps ---------------------------------------------------------
start_shifted $(((1 << 31) - 3000)) $(((1 << 31) / 1000 - 3))
wait_window
# GLUT's clock starts before the window exists, so its reading wraps at the latest 3 s after the
# window was found.
window_seen=$(date +%s%N)
wait_reports 1
while [ $((($(date +%s%N) - window_seen) / 1000000)) -lt 3300 ]; do
    alive
    sleep 0.1
done
at_wrap=$(report_count)
note "$at_wrap reports by the wrap"
wait_reports $((at_wrap + 10))
# The blink goes on: with nothing learnt (the simulated clock cannot move here), the wall shows
# black and dark grey in turn, 1.25 s each.
seen_on=
seen_off=
for ((i = 0; i < 60; i++)); do
    screenshot "$SHOTS/wrapped-$i.png"
    case $(blink_of "$SHOTS/wrapped-$i.png") in
        on) seen_on=$i ;;
        off) seen_off=$i ;;
    esac
    [ -n "$seen_on" ] && [ -n "$seen_off" ] && break
    sleep 0.2
done
[ -n "$seen_on" ] && [ -n "$seen_off" ] ||
    fail "the map does not blink after the wrap (on: ${seen_on:-never}, off: ${seen_off:-never})"
wait_more_reports 5
end_with_escape
note "2^31 ms: $(report_count) reports, $((at_wrap)) of them before the wrap"
echo "long_run: ok"

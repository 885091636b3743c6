# Shared steps of the end-to-end tests: start the real robotnav in a run folder of its own, find
# its window, drive it with real X events (XTEST, through xdotool) and look at it.
# Each test script sources this file; ROBOTNAV is the program, ROBOTNAV_SOURCE the project.
#
# Every script gets an X server of its own (a private Xvfb), so that scripts run side by side
# never share a screen, the keyboard focus or the pointer: robotnav's window always opens at the
# same place, and a second window there would cover the first one's pixels and take its keys.
# E2E_USE_DISPLAY=1 runs on the current DISPLAY instead (to watch a run); E2E_KEEP=1 keeps the
# scratch folder with the screenshots and outputs.
set -euo pipefail

: "${ROBOTNAV:?path of the robotnav program}"
: "${ROBOTNAV_SOURCE:?path of the project}"

# The private X server, and the helpers' ending with the script, however it ends.
source "$ROBOTNAV_SOURCE/scripts/helper-processes.sh"
E2E_DIR=$(mktemp -d)
ROBOTNAV_PID=
WINDOW=
trap 'e2e_cleanup' EXIT
end_on_signals

# The title robotnav gives its one window.
ROBOTNAV_TITLE='Robot Navigation Planning'

e2e_cleanup() {
    if [ -n "$ROBOTNAV_PID" ] && kill -0 "$ROBOTNAV_PID" 2>/dev/null; then
        kill -CONT "$ROBOTNAV_PID" 2>/dev/null || true
        kill "$ROBOTNAV_PID" 2>/dev/null || true
        wait "$ROBOTNAV_PID" 2>/dev/null || true
    fi
    stop_virtual_display
    if [ -n "${E2E_KEEP:-}" ]; then
        echo "kept: $E2E_DIR" >&2
    else
        rm -rf "$E2E_DIR"
    fi
}

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$VIRTUAL_DISPLAY_PID" ] && ! running "$VIRTUAL_DISPLAY_PID"; then
        echo "the test's X server ($DISPLAY) has ended; its log:" >&2
        cat "$E2E_DIR/xvfb.log" >&2
    fi
    exit 1
}

# running PID: true while the process runs (an ended child that is not yet reaped does not).
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ "$state" != Z* ]]
}

# note TEXT: a progress line on stderr (ctest shows it on failure).
note() {
    echo "-- $*" >&2
}

if [ -n "${E2E_USE_DISPLAY:-}" ]; then
    : "${DISPLAY:?an X display}"
else
    start_virtual_display "$E2E_DIR" e2e
fi

# make_map FILE ARGUMENTS...: an image made with ImageMagick's convert from the arguments.
make_map() {
    local file=$1
    shift
    convert "$@" "$file"
}

# rgb_picture RAW WIDTH HEIGHT: the 60 lines of 60 characters that stand for an image whose
# 8-bit RGB pixels, top row first, are in the file RAW: picture line i samples the pixel row
# (height * i) / 60 counted from the bottom, column j the pixel column (width * j) / 60; "X"
# where that pixel's blue is 128 or more.
rgb_picture() {
    od -An -v -tu1 -w3 "$1" | awk -v w="$2" -v h="$3" '
        { blue[NR - 1] = $3 }
        END {
            if (NR != w * h) { print "rgb_picture: " NR " pixels, not " w * h > "/dev/stderr"; exit 1 }
            for (i = 0; i < 60; i++) {
                top = h - 1 - int(h * i / 60)
                line = ""
                for (j = 0; j < 60; j++)
                    line = line (blue[top * w + int(w * j / 60)] >= 128 ? "X" : " ")
                print line
            }
        }'
}

# map_picture IMAGE: the same for an image file, from its own pixels as ImageMagick decodes them.
map_picture() {
    local image=$1 width height
    read -r width height <<<"$(identify -format '%w %h' "$image[0]")"
    convert "$image[0]" -depth 8 rgb:"$E2E_DIR/picture.rgb"
    rgb_picture "$E2E_DIR/picture.rgb" "$width" "$height"
}

# start_robotnav MAP [ARGUMENT...]: starts robotnav with the arguments given in a fresh run folder
# whose sensors.jpg is MAP (or no map when MAP is "-"; a symbolic link is copied as the link
# itself). Its stdout and stderr go to $E2E_DIR/stdout and $E2E_DIR/stderr.
# No core file is written when it aborts.
start_robotnav() {
    local map=$1
    RUN_DIR=$E2E_DIR/run
    rm -rf "$RUN_DIR"
    mkdir -p "$RUN_DIR"
    [ "$map" = - ] || cp -RP -- "$map" "$RUN_DIR/sensors.jpg"
    WINDOW=
    (cd "$RUN_DIR" && ulimit -c 0 && exec "${OWNED[@]}" \
        env ${ROBOTNAV_PRELOAD:+"LD_PRELOAD=$ROBOTNAV_PRELOAD"} \
        "$ROBOTNAV" "${@:2}" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr") &
    ROBOTNAV_PID=$!
}

# robotnav_windows: ids of the viewable windows titled like robotnav's, one a line.
robotnav_windows() {
    xdotool search --onlyvisible --name "^$ROBOTNAV_TITLE\$" 2>/dev/null || true
}

# wait_gone: waits until no robotnav window is left on the display.
wait_gone() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ -z "$(robotnav_windows)" ] && return 0
        sleep 0.1
    done
    fail "a robotnav window is still shown after the program ended"
}

# wait_exit SECONDS: waits for robotnav to end and sets EXIT_STATUS (128 + signal if killed).
wait_exit() {
    local seconds=$1 i
    for ((i = 0; i < seconds * 10; i++)); do
        kill -0 "$ROBOTNAV_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$ROBOTNAV_PID" 2>/dev/null && fail "robotnav still running after ${seconds}s"
    EXIT_STATUS=0
    wait "$ROBOTNAV_PID" || EXIT_STATUS=$?
    ROBOTNAV_PID=
    wait_gone
}

# stop_robotnav: ends a robotnav that is still running (SIGTERM) and waits for it.
stop_robotnav() {
    if [ -n "$ROBOTNAV_PID" ]; then
        kill "$ROBOTNAV_PID" 2>/dev/null || true
        wait "$ROBOTNAV_PID" 2>/dev/null || true
        ROBOTNAV_PID=
    fi
    wait_gone
}

# alive: fails unless robotnav is still running.
alive() {
    kill -0 "$ROBOTNAV_PID" 2>/dev/null || fail "robotnav ended early: $(cat "$E2E_DIR/stderr")"
}

# wait_window: waits until robotnav's window is mapped and sets WINDOW to its id. The program
# sets no _NET_WM_PID, so the window is found by its title on this script's own display.
wait_window() {
    local i
    WINDOW=
    for ((i = 0; i < 200; i++)); do
        WINDOW=$(robotnav_windows | head -n 1)
        [ -n "$WINDOW" ] && return 0
        alive
        sleep 0.1
    done
    fail "no robotnav window"
}

# report_count: how many frame-rate lines stdout holds so far.
report_count() {
    grep -c 'frames/sec' "$E2E_DIR/stdout" || true
}

# wait_reports N: waits until stdout holds at least N frame-rate lines.
wait_reports() {
    local n=$1 i
    for ((i = 0; i < 300; i++)); do
        [ "$(report_count)" -ge "$n" ] && return 0
        alive
        sleep 0.1
    done
    fail "fewer than $n frame-rate reports"
}

# wait_more_reports N: waits for N frame-rate lines beyond those printed so far. A report comes
# from a frame that has been presented, so after two more the window shows a frame drawn wholly
# after every X event sent before the call.
wait_more_reports() {
    wait_reports $(($(report_count) + $1))
}

# screenshot FILE: the window's picture as a PNG.
screenshot() {
    import -window "$WINDOW" "$1"
}

# fresh_screenshot FILE: a screenshot of a frame drawn after everything sent so far.
fresh_screenshot() {
    wait_more_reports 2
    screenshot "$1"
}

# red_pixels FILE: how many pixels are (nearly) pure red: the robot's axle line, or the X axis.
red_pixels() {
    convert "$1" -fuzz 20% -fill white -opaque red -fill black +opaque white \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# axle_screenshot FILE: like fresh_screenshot, of a frame that shows the robot's axle line. Only
# the simulation steps draw it, and a frame that ran no step (frames can be shorter than a
# step) shows none; pictures to be compared to the pixel are taken with it.
axle_screenshot() {
    local i
    wait_more_reports 2
    for ((i = 0; i < 100; i++)); do
        screenshot "$1"
        [ "$(red_pixels "$1")" -ge 20 ] && return 0
        sleep 0.02
    done
    fail "no frame shows the robot's axle line (is the robot out of view?)"
}

# creep_limit LIMIT SECONDS COLLISIONS: LIMIT, the furthest a robot driven into an obstacle may
# reach with its keys held there for SECONDS, widened for the steps beyond those SECONDS (100 a
# second) that COLLISIONS, the collision lines printed there by then, shows. Each colliding step
# stops the wheels after one step's speed increment, so held keys creep the robot 0.00027 a step;
# on a loaded machine the keys stay held for more steps than the SECONDS take.
creep_limit() {
    awk -v limit="$1" -v steps="$2" -v n="$3" \
        'BEGIN { steps *= 100; printf "%.5f", limit + (n > steps ? (n - steps) * 0.00027 : 0) }'
}

# Each xdotool run ends with a round trip to the server, so its events are in before the next
# run's. (mousemove's --sync is not used: it waits for a while when the pointer is already there.)

# focus_window: gives robotnav's window the keyboard focus and puts the pointer in it (there is
# no window manager to do either).
focus_window() {
    xdotool mousemove --window "$WINDOW" 500 350
    xdotool windowfocus --sync "$WINDOW"
}

# key_hold KEY SECONDS: holds a key down on the window for a while, with real X events.
# The events go through XTEST to the focused window, as a user's keyboard does. KEY is an
# xdotool key name, or a chord like shift+w: its keys go down in order and up in reverse order,
# as a hand does it, so that the key never goes up (or repeats) without its modifiers.
key_hold() {
    local keys i
    IFS=+ read -r -a keys <<<"$1"
    focus_window
    for ((i = 0; i < ${#keys[@]}; i++)); do xdotool keydown "${keys[i]}"; done
    sleep "$2"
    for ((i = ${#keys[@]} - 1; i >= 0; i--)); do xdotool keyup "${keys[i]}"; done
}

# key_tap_between_frames KEY: presses and releases KEY so that both events reach robotnav
# together, between two frames.
key_tap_between_frames() {
    focus_window
    between_frames tap_key "$1"
}

tap_key() {
    xdotool keydown "$1"
    xdotool keyup "$1"
}

# drag BUTTON X Y DX DY STEPS: presses mouse BUTTON (1 left, 2 middle, 3 right) at window pixel
# (X, Y), moves the pointer by (DX, DY) in STEPS equal moves and releases it there.
drag() {
    local button=$1 x=$2 y=$3 dx=$4 dy=$5 steps=$6 i
    xdotool mousemove --window "$WINDOW" "$x" "$y"
    xdotool mousedown "$button"
    for ((i = 0; i < steps; i++)); do
        xdotool mousemove_relative -- $((dx / steps)) $((dy / steps))
    done
    xdotool mouseup "$button"
}

# pixel FILE X Y: the pixel's "R G B", 0 to 255 each.
pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
        sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# region_mean FILE X Y W H: the mean "R G B" of a W by H block, rounded, 0 to 255 each.
region_mean() {
    convert "$1" -crop "$4x$5+$2+$3" +repage \
        -format '%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)]' info:
}

# pixels FILE X Y W H: "x y r g b" for every pixel of a W by H block, in window coordinates.
pixels() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
        awk -v x0="$2" -v y0="$3" '{ print $1 + x0, $2 + y0, $3, $4, $5 }'
}

# near A B TOLERANCE: true when the numbers A and B differ by at most TOLERANCE.
near() {
    local d=$(($1 - $2))
    [ "${d#-}" -le "$3" ]
}

# differing_pixels A B [FUZZ]: how many pixels of two same-sized pictures differ by more than
# FUZZ (a percentage, default 0).
differing_pixels() {
    # The count may come in exponent form; anything else (an error) is passed on as it is.
    { compare -metric AE -fuzz "${3:-0}%" "$1" "$2" null: 2>&1 || true; } |
        awk '$0 ~ /^[0-9.]+(e[+-]?[0-9]+)?$/ { printf "%d\n", $0; next } { print }'
}

# between_frames COMMAND...: runs COMMAND while robotnav is stopped (SIGSTOP), so that the X events
# it sends wait in robotnav's queue and reach it in one batch, between two frames: no simulation
# step sees some of them without the others (on a loaded machine one frame can run many steps).
between_frames() {
    kill -STOP "$ROBOTNAV_PID"
    "$@"
    # A round trip to the server: the events have been queued for robotnav before it goes on.
    xdotool getwindowname "$WINDOW" >/dev/null
    kill -CONT "$ROBOTNAV_PID"
}

# keys_down KEY...: presses the keys together on robotnav's window and leaves them held, for
# chords the program polls, like both drive keys at once.
keys_down() {
    focus_window
    between_frames xdotool keydown --delay 0 "$@"
}

# keys_up KEY...: releases keys held with keys_down, together.
keys_up() {
    between_frames xdotool keyup --delay 0 "$@"
}

# headless NAME ARGUMENTS...: robotnav-headless on $MAP, its outputs in $E2E_DIR/NAME, its stdout
# and stderr beside them.
headless() {
    local name=$1
    shift
    "$ROBOTNAV_HEADLESS" "$@" --out "$E2E_DIR/$name" "$MAP" >"$E2E_DIR/$name.stdout" \
        2>"$E2E_DIR/$name.stderr" || fail "robotnav-headless $*: $(cat "$E2E_DIR/$name.stderr")"
}

# same_outputs A B [MEMBER...]: the outputs in folders A and B of $E2E_DIR are the same run's: the
# files of SAME_FILES (learnt.png, track.csv and coverage.csv unless set) byte for byte, and
# summary.json but for the wall clock's members and those named.
same_outputs() {
    local a=$E2E_DIR/$1 b=$E2E_DIR/$2 member file
    shift 2
    local skip='"(wall_seconds|realtime_factor'
    for member in "$@"; do skip+="|$member"; done
    skip+=')"'
    for file in ${SAME_FILES:-learnt.png track.csv coverage.csv}; do
        cmp -s "$a/$file" "$b/$file" || fail "$file differs between $a and $b"
    done
    diff <(grep -Ev "$skip" "$a/summary.json") <(grep -Ev "$skip" "$b/summary.json") >&2 ||
        fail "summary.json differs between $a and $b"
    [ "$(wc -l <"$a/track.csv")" -gt 1 ] || fail "$a/track.csv has no step"
}

# Odd windows: robotnav's window made 1 x 1, 1000 x 1 and 1 x 700 pixels, and unmapped and mapped
# again. Through all of it the program keeps running and reporting, with nothing on stderr (an
# OpenGL error would end it with a message there); at the odd sizes each frame draws into the
# whole window with the window's own proportions; back at 1000 x 700 the picture is again the
# one from before to the pixel; Escape still ends it with status 0.
#
# The fixture is a 60 x 60 map, black but for a blue block in its top-left quarter: world
# x 0.25-1.05, y 1.95-2.75. From its start at (1.5, 1.5, 1.5) the camera looks straight down: a
# 1000 x 700 window shows world x 0-3 and y 0.45-2.55, the block near the top-left corner, the
# robot in the middle and the Y axis along the left edge. Nothing moves the robot or the camera,
# so pictures differ only by the blink of the map (the block is 0 or 25 grey) and by whether the
# frame drew the robot's axle line; pictures alike in both are alike to the pixel.
source "$(dirname "$0")/lib.sh"

MAP=$E2E_DIR/block.png
SHOTS=$E2E_DIR/shots
mkdir -p "$SHOTS"
make_map "$MAP" -size 60x60 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 5,5 20,20'

# The clear colour (0.3, 0.5, 0.7): what the window shows where no ground is drawn.
SKY='76 128 178'

# window_geometry: "WIDTH HEIGHT MAP_STATE" of robotnav's window, from xwininfo.
window_geometry() {
    xwininfo -id "$WINDOW" |
        awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } /^ *Map State:/ { m = $3 }
             END { print w, h, m }'
}

# resize W H: resizes the window with xdotool and waits until the X server has it at that size.
resize() {
    local i geometry
    xdotool windowsize "$WINDOW" "$1" "$2"
    for ((i = 0; i < 50; i++)); do
        geometry=$(window_geometry)
        [ "$geometry" = "$1 $2 IsViewable" ] && return 0
        sleep 0.1
    done
    fail "window asked to be $1 x $2 is $geometry (width height map state)"
}

# still_running WHAT: robotnav is alive, has nothing on stderr and draws new frames.
still_running() {
    alive
    wait_more_reports 3
    [ ! -s "$E2E_DIR/stderr" ] || fail "$1: stderr: $(cat "$E2E_DIR/stderr")"
}

# blink_phase FILE: "on" when the unseen block shows grey in the picture, "off" when black.
blink_phase() {
    local grey
    grey=$(pixel "$1" 200 100 | cut -d ' ' -f 2)
    if [ "$grey" -gt 12 ]; then echo on; else echo off; fi
}

# full_picture NAME PHASE: a screenshot, at full size, of a frame that shows the axle line and
# is in blink phase PHASE, as $SHOTS/NAME.png; returns 1 when none comes in a few seconds.
full_picture() {
    local i shot=$SHOTS/$1.png
    wait_more_reports 2
    for ((i = 0; i < 200; i++)); do
        screenshot "$shot"
        if [ "$(red_pixels "$shot")" -ge 20 ] && [ "$(blink_phase "$shot")" = "$2" ]; then
            return 0
        fi
        sleep 0.02
    done
    return 1
}

# same_as_before WHAT: the full-size picture is again the one taken before the odd sizes, in
# both blink phases.
same_as_before() {
    local phase n
    for phase in on off; do
        full_picture "$1-$phase" "$phase" || fail "$1: no frame with the axle line in blink phase $phase"
        n=$(differing_pixels "$SHOTS/before-$phase.png" "$SHOTS/$1-$phase.png")
        [ "$n" -eq 0 ] || fail "$1: $n pixels differ from the picture before (blink $phase)"
    done
}

# sky_count FILE X Y W H: how many pixels of the W by H rectangle show the clear colour.
sky_count() {
    pixels "$@" | awk -v sky="$SKY" '{ if ($3 " " $4 " " $5 == sky) n++ } END { print n + 0 }'
}

start_robotnav "$MAP"
wait_window
wait_reports 1
[ "$(window_geometry)" = "1000 700 IsViewable" ] || fail "the window starts as $(window_geometry)"

note "the picture at full size, in both blink phases"
for phase in on off; do
    full_picture "before-$phase" "$phase" || fail "no frame with the axle line in blink phase $phase"
done
# The two phases differ over the block, and the ground fills the window.
n=$(differing_pixels "$SHOTS/before-on.png" "$SHOTS/before-off.png")
[ "$n" -ge 20000 ] || fail "the two blink phases differ in only $n pixels"
n=$(sky_count "$SHOTS/before-on.png" 0 0 1000 700)
[ "$n" -eq 0 ] || fail "$n pixels of clear colour in the full-size picture"

note "1 x 1"
resize 1 1
still_running "1 x 1"
resize 1000 700
still_running "back from 1 x 1"
same_as_before after-1x1

note "unmapped, then mapped again"
seen=$(report_count)
xdotool windowunmap "$WINDOW"
for ((i = 0; i < 50; i++)); do
    [ "$(window_geometry)" = "1000 700 IsUnMapped" ] && break
    sleep 0.1
done
[ "$(window_geometry)" = "1000 700 IsUnMapped" ] || fail "unmapped window is $(window_geometry)"
sleep 2
alive
# GLUT draws no frame into a window that is not mapped: the reports may stop meanwhile.
note "frame-rate lines while unmapped for 2 s: $(($(report_count) - seen))"
xdotool windowmap "$WINDOW"
for ((i = 0; i < 50; i++)); do
    [ "$(window_geometry)" = "1000 700 IsViewable" ] && break
    sleep 0.1
done
[ "$(window_geometry)" = "1000 700 IsViewable" ] || fail "mapped window is $(window_geometry)"
still_running "mapped again"
same_as_before after-map

note "1000 x 1: one row across the middle of the view, 1000 times wider than high"
# The perspective keeps its 70 degree height, so the row spans about 2100 world units and the
# 3-unit ground lies in its middle two pixels, under the robot: clear colour everywhere else.
# (With the aspect of the full window, or a square one, the row would be ground.)
resize 1000 1
still_running "1000 x 1"
shot=$SHOTS/row.png
fresh_screenshot "$shot"
[ "$(identify -format '%w %h' "$shot")" = "1000 1" ] || fail "1000 x 1: the screenshot is $(identify -format '%w x %h' "$shot")"
n=$(sky_count "$shot" 0 0 480 1)
[ "$n" -eq 480 ] || fail "1000 x 1: only $n of the 480 pixels left of the middle show the clear colour"
n=$(sky_count "$shot" 520 0 480 1)
[ "$n" -eq 480 ] || fail "1000 x 1: only $n of the 480 pixels right of the middle show the clear colour"
n=$(sky_count "$shot" 498 0 4 1)
[ "$n" -lt 4 ] || fail "1000 x 1: no ground or robot in the middle of the row"

note "1 x 700: one column down the middle of the view"
# The column spans world y 0.45-2.55 at x 1.5: ground from top to bottom, no clear colour, and
# the robot's axle line across its middle. (A viewport left at 1000 x 700 would put the left
# edge of that viewport into the window's one column, away from the axle.)
resize 1 700
still_running "1 x 700"
shot=$SHOTS/column.png
# A frame with the axle line: the robot is in the column.
for ((i = 0; i < 200; i++)); do
    screenshot "$shot"
    [ "$(red_pixels "$shot")" -ge 3 ] && break
    sleep 0.02
done
[ "$(identify -format '%w %h' "$shot")" = "1 700" ] || fail "1 x 700: the screenshot is $(identify -format '%w x %h' "$shot")"
[ "$(red_pixels "$shot")" -ge 3 ] || fail "1 x 700: no frame shows the robot's axle line in the column"
n=$(sky_count "$shot" 0 0 1 700)
[ "$n" -eq 0 ] || fail "1 x 700: $n pixels of clear colour in the column"
red_rows=$(pixels "$shot" 0 0 1 700 | awk '$3 > 200 && $4 < 60 && $5 < 60 { print $2 }' | sort -n | sed -n '1p;$p' | tr '\n' ' ')
read -r top bottom <<<"$red_rows"
[ "$top" -ge 320 ] && [ "$bottom" -le 380 ] ||
    fail "1 x 700: the axle line is in rows $top to $bottom, not around the middle (350)"

resize 1000 700
still_running "back from 1 x 700"
same_as_before after-thin

note "Escape ends the program with status 0"
key_hold Escape 0.5
wait_exit 20
[ "$EXIT_STATUS" -eq 0 ] || fail "Escape: exit status $EXIT_STATUS, not 0"
[ ! -s "$E2E_DIR/stderr" ] || fail "stderr: $(cat "$E2E_DIR/stderr")"

echo "windows: all checks passed"

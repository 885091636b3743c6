# The view as a user meets it: where the ground quad lies at start, the map the right way up and
# blinking, mouse drags with every button turning the view alike, "w" flying the eye down while
# "W" does nothing, and Escape ending the program.
source "$(dirname "$0")/lib.sh"

REPORT_LINE='^([0-9]+\.[0-9]|inf) frames/sec, [0-9]+\.[0-9]{2} ms/frame$'
shots=$E2E_DIR/shots
mkdir -p "$shots"

# Window pixel coordinates of world points at start: the eye at (1.5, 1.5, 1.5) looks straight
# down on the quad at z = -0.001, with a vertical field of view of 70 degrees and an aspect of
# 1000 / 700. x_px and y_px give continuous coordinates (pixel i spans i to i + 1).
geometry='d = 1.5 + 0.001; hh = d * sin(35 * atan2(0, -1) / 180) / cos(35 * atan2(0, -1) / 180); hw = hh * 1000 / 700'
x_px() { awk "BEGIN { $geometry; printf \"%.2f\", 500 + ($1 - 1.5) / hw * 500 }"; }
y_px() { awk "BEGIN { $geometry; printf \"%.2f\", 350 - ($1 - 1.5) / hh * 350 }"; }

# clear_pixels FILE X Y W H: how many pixels of the block have the clear colour (0.3, 0.5, 0.7),
# about (76, 127, 178): the sky around the ground quad.
clear_pixels() {
    pixels "$@" | awk '{ d1 = $3 - 76; d2 = $4 - 127; d3 = $5 - 178 }
        d1 * d1 <= 9 && d2 * d2 <= 9 && d3 * d3 <= 9 { n++ } END { print n + 0 }'
}

# sky_at_edges FILE: how many pixels of the window's outer rows and columns (columns 2 and 997,
# next to the quad's left and right edges) have the clear colour.
sky_at_edges() {
    echo $(( $(clear_pixels "$1" 0 0 1000 1) + $(clear_pixels "$1" 0 699 1000 1)
        + $(clear_pixels "$1" 2 0 1 700) + $(clear_pixels "$1" 997 0 1 700) ))
}

# grey FILE X Y: the green level of a 3 by 3 block centred on the pixel (the map is grey).
grey() { region_mean "$1" $(($2 - 1)) $(($3 - 1)) 3 3 | awk '{ print $2 }'; }

# mass FILE X Y W H AXIS: over a one-pixel-wide row (AXIS x) or column (AXIS y) of the picture,
# the sum of the green levels and their centroid along that axis, in continuous coordinates.
mass() {
    pixels "$1" "$2" "$3" "$4" "$5" | awk -v axis="$6" '
        { p = axis == "x" ? $1 : $2; s += $4; m += $4 * (p + 0.5) }
        END { printf "%d %.2f\n", s, (s > 0 ? m / s : -1) }'
}

# --- 1. Layout and blink. The map: free everywhere but for a fully blue block in the image's
# top-left part (columns 6-17, rows 12-20 from the top: world x 0.3-0.9, y 1.95-2.4), far from
# the robot, and a small one (columns 33-34, rows 28-31) just ahead of the robot, which its
# sensor fan reaches and marks as an obstacle.
make_map "$E2E_DIR/layout.png" -size 60x60 xc:black -fill 'rgb(0,0,255)' \
    -draw 'rectangle 6,12 17,20' -draw 'rectangle 33,28 34,31'
start_robotnav "$E2E_DIR/layout.png"
wait_window
# The fan's first marks are drawn by the frames after the first step's: a frame showing the axle
# ran a step, and the texture it drew was composed before that step.
axle_screenshot "$shots/first-step.png"
wait_more_reports 2

# Spots, each at the centre of a map cell: in the far block (unseen, blocked), its mirror images
# across the map's middle lines (unseen, free), and a cell the fan found free.
block_x=$(x_px 0.6 | cut -d. -f1)
block_y=$(y_px 2.175 | cut -d. -f1)
mirror_x=$(x_px 2.4 | cut -d. -f1)
mirror_y=$(y_px 0.825 | cut -d. -f1)
seen_free_x=$(x_px 1.575 | cut -d. -f1)
seen_free_y=$(y_px 1.575 | cut -d. -f1)
# The fan marks the near block's face, one cell deep (column 33, around world x 1.675): the
# filtering blurs a band that narrow, so its level is the brightest pixel around it.
band_x=$(( $(x_px 1.65 | cut -d. -f1) - 4 ))
band_y=$(( $(y_px 1.55 | cut -d. -f1) ))

note "ground quad fills the window; the map blinks at a tenth of full brightness"
off=0 on=0
for ((i = 0; i < 60 && (off < 1 || on < 1); i++)); do
    shot=$shots/layout-$i.png
    screenshot "$shot"
    # The quad spans the window's width and reaches past its top and bottom: no edge row or
    # column shows the clear colour (the Y axis and its letter lie on the left edge).
    n=$(sky_at_edges "$shot")
    [ "$n" -eq 0 ] || fail "$shot: $n pixels of clear colour at the window's edges"
    block=$(grey "$shot" "$block_x" "$block_y")
    free_unseen=$(( $(grey "$shot" "$mirror_x" "$block_y") + $(grey "$shot" "$block_x" "$mirror_y")
        + $(grey "$shot" "$mirror_x" "$mirror_y") ))
    seen_free=$(grey "$shot" "$seen_free_x" "$seen_free_y")
    seen_blocked=$(pixels "$shot" "$band_x" "$band_y" 25 34 | awk '$4 > m { m = $4 } END { print m + 0 }')
    [ "$free_unseen" -le 3 ] || fail "$shot: unseen free ground is not black"
    near "$seen_free" 31 3 || fail "$shot: a cell seen free shows $seen_free, not 31"
    if near "$block" 0 2; then
        off=$((off + 1))
        near "$seen_blocked" 127 4 || fail "$shot: blink off, a cell seen blocked shows $seen_blocked, not 127"
        [ -e "$shots/blink-off.png" ] || cp "$shot" "$shots/blink-off.png"
    elif near "$block" 25 2; then
        on=$((on + 1))
        near "$seen_blocked" 153 4 || fail "$shot: blink on, a cell seen blocked shows $seen_blocked, not 153"
        [ -e "$shots/blink-on.png" ] || cp "$shot" "$shots/blink-on.png"
    else
        fail "$shot: an unseen blocked spot shows $block, neither 0 (blink off) nor 25 (blink on)"
    fi
    sleep 0.1
done
[ "$off" -ge 1 ] && [ "$on" -ge 1 ] || fail "the map did not blink: $off shots off, $on on"

note "the map lies where the camera puts it, the right way up"
# Across the far block, the green levels sum to its width times its level, whatever the
# texture filtering blurs, and centre on its middle.
on_shot=$shots/blink-on.png
level=$(grey "$on_shot" "$block_x" "$block_y")
read -r sum centre <<<"$(mass "$on_shot" 20 "$block_y" 400 1 x)"
want_width=$(awk "BEGIN { printf \"%.2f\", $(x_px 0.9) - $(x_px 0.3) }")
awk "BEGIN { w = $sum / $level; exit !(w > $want_width - 4 && w < $want_width + 4) }" ||
    fail "the far block is $(awk "BEGIN { print $sum / $level }") pixels wide, not $want_width"
awk "BEGIN { exit !($centre > $(x_px 0.6) - 2 && $centre < $(x_px 0.6) + 2) }" ||
    fail "the far block's middle is at x $centre, not $(x_px 0.6)"
read -r sum centre <<<"$(mass "$on_shot" "$block_x" 5 1 300 y)"
want_height=$(awk "BEGIN { printf \"%.2f\", $(y_px 1.95) - $(y_px 2.4) }")
awk "BEGIN { h = $sum / $level; exit !(h > $want_height - 4 && h < $want_height + 4) }" ||
    fail "the far block is $(awk "BEGIN { print $sum / $level }") pixels high, not $want_height"
awk "BEGIN { exit !($centre > $(y_px 2.175) - 2 && $centre < $(y_px 2.175) + 2) }" ||
    fail "the far block's middle is at y $centre, not $(y_px 2.175)"
stop_robotnav

# --- 2. Mouse drags. A map with no obstacle at all, so the blink changes nothing on screen and
# pictures of the same view are equal to the pixel; only the robot's fan marks the ground.
make_map "$E2E_DIR/plain.png" -size 60x60 xc:black
for button in 1 2 3; do
    note "drags with mouse button $button"
    start_robotnav "$E2E_DIR/plain.png"
    wait_window
    wait_reports 1
    axle_screenshot "$shots/drag$button-start.png"
    # Looking straight down, a sideways drag is undone by the next frame's levelling.
    drag "$button" 500 350 60 0 3
    axle_screenshot "$shots/drag$button-sideways.png"
    # A downward drag tilts the view toward the top of the screen and stays.
    drag "$button" 500 350 0 60 3
    axle_screenshot "$shots/drag$button-down.png"
    stop_robotnav

    n=$(differing_pixels "$shots/drag$button-start.png" "$shots/drag$button-sideways.png" 2)
    [ "$n" -le 20 ] || fail "button $button: a sideways drag changed $n pixels of the view"
    n=$(differing_pixels "$shots/drag$button-start.png" "$shots/drag$button-down.png")
    [ "$n" -ge 10000 ] || fail "button $button: a downward drag changed only $n pixels of the view"
    # Tilted toward the map's far edge: the sky (clear colour) fills the top row, ground the
    # bottom one.
    n=$(clear_pixels "$shots/drag$button-down.png" 0 0 1000 1)
    [ "$n" -eq 1000 ] || fail "button $button: after a downward drag the top row is not all sky ($n)"
    n=$(clear_pixels "$shots/drag$button-down.png" 0 699 1000 1)
    [ "$n" -eq 0 ] || fail "button $button: after a downward drag the bottom row shows sky ($n)"
done
for button in 2 3; do
    for shot in start down; do
        n=$(differing_pixels "$shots/drag1-$shot.png" "$shots/drag$button-$shot.png")
        [ "$n" -eq 0 ] || fail "button $button ($shot): $n pixels differ from the left button's view"
    done
done

# --- 3. Flying with the keyboard, then Escape.
note "upper-case W does not fly"
start_robotnav "$E2E_DIR/plain.png"
wait_window
wait_reports 1
# The robot's fan, marked around the screen's middle, measured as the box of marked pixels.
fan_box() {
    convert "$1" -crop 600x500+200+100 +repage -channel G -separate +channel -threshold 6% \
        -format '%@' info: | awk -F'[x+]' '{ print $3 + 200, $4 + 100, $3 + 200 + $1, $4 + 100 + $2 }'
}
axle_screenshot "$shots/fly-start.png"
key_hold shift+w 1
axle_screenshot "$shots/fly-shift.png"
n=$(differing_pixels "$shots/fly-start.png" "$shots/fly-shift.png")
[ "$n" -eq 0 ] || fail "holding W changed $n pixels of the view"

note "w flies the eye down toward the map"
read -r left top right bottom <<<"$(fan_box "$shots/fly-start.png")"
# The eye comes down by about half a world unit per second of holding: short presses, until
# the fan has grown by a quarter, keep it well above the map.
grown=
for ((i = 0; i < 20; i++)); do
    key_hold w 0.15
    fresh_screenshot "$shots/fly-w.png"
    # Coming down, the map goes on filling the window.
    n=$(sky_at_edges "$shots/fly-w.png")
    [ "$n" -eq 0 ] || fail "after holding w the window's edges show $n pixels of sky: the eye did not fly down"
    read -r l t r b <<<"$(fan_box "$shots/fly-w.png")"
    # The fan grows about the screen's middle, the point right below the eye, by one factor.
    ratios=$(awk "BEGIN { print (500 - $l) / (500 - $left), (350 - $t) / (350 - $top),
        ($r - 500) / ($right - 500), ($b - 350) / ($bottom - 350) }")
    if awk -v r="$ratios" 'BEGIN { split(r, q, " "); for (k in q) if (q[k] < 1.25) exit 1 }'; then
        grown=1
        break
    fi
done
[ -n "$grown" ] || fail "holding w did not bring the map closer: fan box $l $t $r $b, was $left $top $right $bottom"
awk -v r="$ratios" 'BEGIN { split(r, q, " "); lo = hi = q[1]
    for (k in q) { if (q[k] < lo) lo = q[k]; if (q[k] > hi) hi = q[k] }
    exit !(hi - lo < 0.12 * lo) }' ||
    fail "the fan did not grow about the screen's middle (scale factors $ratios)"

note "Escape pressed and released between two frames is not seen"
key_tap_between_frames Escape
wait_more_reports 3
alive

note "Escape held ends the program with status 0 and its output complete"
key_hold Escape 0.5
wait_exit 20
[ "$EXIT_STATUS" -eq 0 ] || fail "Escape: exit status $EXIT_STATUS, not 0"
[ "$(head -n 60 "$E2E_DIR/stdout")" = "$(map_picture "$E2E_DIR/plain.png")" ] ||
    fail "Escape: stdout does not begin with the map picture"
[ "$(tail -c 1 "$E2E_DIR/stdout" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "Escape: the last line of stdout is incomplete"
lines=$(tail -n +61 "$E2E_DIR/stdout")
[ -n "$lines" ] || fail "Escape: no frame-rate line on stdout"
bad=$(grep -Ev "$REPORT_LINE" <<<"$lines" | head -n 3 || true)
[ -z "$bad" ] || fail "Escape: not a frame-rate line: $bad"
[ ! -s "$E2E_DIR/stderr" ] || fail "Escape: stderr: $(cat "$E2E_DIR/stderr")"

echo "camera: all checks passed"

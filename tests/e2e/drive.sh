#!/usr/bin/env bash
# Drives the robot with the keyboard from the start across free ground into a wall and looks at
# what it did: the console's collision lines, the red axle line where the robot is, and the grey
# levels of the learnt grid on the ground (free ground seen by the sensor fan, the axle's track,
# the wall's face). Holding space in the middle of the drive freezes the robot; after the crash
# the drive keys still work and back it off the wall; Escape ends the program with status 0.
#
# The fixture is a 60x60 map, one cell per 0.05 world units, black except for a fully blue wall
# in image columns 40-43, that is world x 2.0-2.2 over the whole height. The robot starts at
# (1.5, 1.5) facing +x with its axle along y, so holding "u" and "o" drives it straight at the
# wall's face at x = 2.0. Cells are large on the screen (about 17 pixels), so the ground shows
# each mark's grey level exactly between the centres of neighbouring cells of equal mark.
source "$(dirname "$0")/lib.sh"

MAP=$E2E_DIR/wall.png
SHOTS=$E2E_DIR/shots
mkdir -p "$SHOTS"

# Any key of the drive still held when the script ends is released, whatever display it used.
trap 'xdotool keyup --delay 0 u o j l space Escape 2>/dev/null || true; e2e_cleanup' EXIT

# --- Where world points are in the window ---------------------------------------------------
# The camera looks straight down from (1.5, 1.5, 1.5) with a 70 degree vertical field of view:
# 350 pixels of the 700-pixel-high window span 1.5 * tan(35 degrees) world units. World x runs
# to the right, world y up the window, and (1.5, 1.5) is at pixel (500, 350).
PX_PER_UNIT=$(awk 'BEGIN { printf "%.4f", 350 / (1.5 * sin(35 * atan2(0, -1) / 180) / cos(35 * atan2(0, -1) / 180)) }')

# box X0 X1 Y0 Y1: the crop geometry "W H X Y" of the window pixels whose centres lie in the
# world rectangle [X0, X1] x [Y0, Y1].
box() {
    awk -v s="$PX_PER_UNIT" -v x0="$1" -v x1="$2" -v y0="$3" -v y1="$4" '
        function ceil(v) { return v == int(v) ? v : (v > 0 ? int(v) + 1 : int(v)) }
        function floor(v) { return v == int(v) ? v : (v > 0 ? int(v) : int(v) - 1) }
        BEGIN {
            # pixel p covers [p, p + 1), its centre at p + 0.5
            left = ceil(500 + (x0 - 1.5) * s - 0.5); right = floor(500 + (x1 - 1.5) * s - 0.5)
            top = ceil(350 - (y1 - 1.5) * s - 0.5); bottom = floor(350 - (y0 - 1.5) * s - 0.5)
            print right - left + 1, bottom - top + 1, left, top
        }'
}

# colour_counts FILE X0 X1 Y0 Y1: "count r,g,b" for each colour of the pixels in the world
# rectangle, most common first.
colour_counts() {
    local w h x y
    read -r w h x y <<<"$(box "$2" "$3" "$4" "$5")"
    convert "$1" -crop "${w}x$h+$x+$y" +repage -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' |
        sort | uniq -c | sort -rn | awk '{ print $1, $2 }'
}

# uniform_colour FILE X0 X1 Y0 Y1: "r,g,b" when every pixel of the world rectangle has that
# colour, else "mixed".
uniform_colour() {
    colour_counts "$@" | awk '{ n++; colour = $2 } END { print n == 1 ? colour : "mixed" }'
}

# expect_grey FILE WHAT LEVEL X0 X1 Y0 Y1: every pixel of the world rectangle is grey LEVEL.
expect_grey() {
    local file=$1 what=$2 level=$3 found
    found=$(uniform_colour "$file" "$4" "$5" "$6" "$7")
    [ "$found" = "$level,$level,$level" ] ||
        fail "$what: expected every pixel grey $level in world [$4, $5] x [$6, $7] of $file;" \
            "found (count r,g,b): $(colour_counts "$file" "$4" "$5" "$6" "$7" | head -n 12 | tr '\n' ' ')"
}

# grey_peak FILE X0 X1 Y: the largest grey level along one window row across world x [X0, X1]
# at world y Y; fails if any pixel there is not grey.
grey_peak() {
    local w h x y
    read -r w h x y <<<"$(box "$2" "$3" "$4" "$4")"
    convert "$1" -crop "${w}x1+$x+$y" +repage -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
        awk '$1 != $2 || $2 != $3 { bad = bad " (" $1 "," $2 "," $3 ")" }
             $1 > peak { peak = $1 }
             END { if (bad != "") { print "not grey:" bad; exit 1 } print peak + 0 }'
}

# red_extent FILE: "COUNT W H X Y", the number of pure-ish red pixels (red 200 or more, green
# and blue 60 or less) in the whole window and their bounding box (W and H 0 when there are none).
red_extent() {
    convert "$1" -separate \
        \( -clone 0 -threshold 78% \) \( -clone 1 -negate -threshold 76% \) \
        \( -clone 2 -negate -threshold 76% \) -delete 0-2 -evaluate-sequence min \
        -format '%[fx:int(mean*w*h+0.5)] %@' info: 2>/dev/null |
        sed 's/^\([0-9]*\) \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4 \5/'
}

# expect_red_within FILE WHAT X0 X1 Y0 Y1: the red axle line is in the picture, every red pixel
# inside the world rectangle.
expect_red_within() {
    local file=$1 what=$2 count w h x y lw lh lx ly limits
    read -r count w h x y <<<"$(red_extent "$file")"
    [ "${count:-0}" -ge 30 ] || fail "$what: no red axle line in $file ($count red pixels)"
    read -r lw lh lx ly <<<"$(box "$3" "$4" "$5" "$6")"
    limits="world [$3, $4] x [$5, $6] = pixels x $lx..$((lx + lw - 1)), y $ly..$((ly + lh - 1))"
    [ "$x" -ge "$lx" ] && [ $((x + w)) -le $((lx + lw)) ] &&
        [ "$y" -ge "$ly" ] && [ $((y + h)) -le $((ly + lh)) ] ||
        fail "$what: red pixels at x $x..$((x + w - 1)), y $y..$((y + h - 1)) of $file," \
            "expected within $limits"
}

# red_count FILE: how many pure-ish red pixels the picture has.
red_count() {
    local count rest
    read -r count rest <<<"$(red_extent "$1")"
    echo "${count:-0}"
}

# blink_of FILE: "off", "on" or "unclear", from two patches of the wall far from anything the
# robot sees: unseen blue ground is black while the blink is off and 25 while it is on.
blink_of() {
    local a b
    a=$(uniform_colour "$1" 2.085 2.115 2.285 2.315)
    b=$(uniform_colour "$1" 2.085 2.115 0.685 0.715)
    if [ "$a" = 0,0,0 ] && [ "$b" = 0,0,0 ]; then
        echo off
    elif [ "$a" = 25,25,25 ] && [ "$b" = 25,25,25 ]; then
        echo on
    else
        echo unclear
    fi
}

collisions() { grep -c 'COLLISION' "$E2E_DIR/stdout" || true; }

# output_ends_whole: fails unless stdout so far ends with a complete line.
output_ends_whole() {
    [ -s "$E2E_DIR/stdout" ] || return 0
    [ "$(tail -c 1 "$E2E_DIR/stdout" | od -An -tx1 | tr -d ' ')" = 0a ] ||
        fail "stdout ends inside a line while the program runs: $(tail -c 80 "$E2E_DIR/stdout" | od -c | tail -n 3)"
}

# shot_with_red NAME: screenshots until one shows the axle line (a frame that ran no simulation
# step draws none) and sets SHOT to its file.
shot_with_red() {
    local i
    for ((i = 0; i < 40; i++)); do
        SHOT=$SHOTS/$1-$i.png
        screenshot "$SHOT"
        [ "$(red_count "$SHOT")" -gt 0 ] && return 0
        sleep 0.05
    done
    fail "$1: no screenshot shows the red axle line"
}

# --- The fixture ---------------------------------------------------------------------------------
make_map "$MAP" -size 60x60 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 40,0 43,59'
start_robotnav "$MAP"
wait_reports 1
wait_window
note "window $WINDOW on $DISPLAY"

# The fixture reads as intended: every line of the map picture has the wall in columns 40-43.
expected_row="$(printf '%40s' '')XXXX$(printf '%16s' '')"
[ "$(head -n 60 "$E2E_DIR/stdout" | sort -u)" = "$expected_row" ] &&
    [ "$(head -n 60 "$E2E_DIR/stdout" | wc -l)" -eq 60 ] ||
    fail "the map picture does not show the fixture's wall: $(head -n 60 "$E2E_DIR/stdout" | sort -u | head -n 3)"

# --- At rest at the start ---------------------------------------------------------------------------
shot_with_red start
# The axle, 0.1 long once settled, stands across the start facing +x.
expect_red_within "$SHOT" "axle at the start" 1.48 1.525 1.43 1.57
[ "$(collisions)" -eq 0 ] || fail "collision reported before driving: $(grep -m 1 COLLISION "$E2E_DIR/stdout")"

# --- Drive ahead, pause on the way ----------------------------------------------------------------
keys_down u o
note "u and o held"
# Wait until the axle line has moved ahead to x = 1.6.
read -r _ _ ahead _ <<<"$(box 1.6 1.6 1.5 1.5)"
moved=
for ((i = 0; i < 150; i++)); do
    screenshot "$SHOTS/moving.png"
    read -r count _ _ x _ <<<"$(red_extent "$SHOTS/moving.png")"
    [ "${count:-0}" -gt 0 ] && [ "$x" -ge "$ahead" ] && { moved=1; break; }
    alive
    sleep 0.05
done
[ -n "$moved" ] || fail "holding u and o did not drive the robot ahead to x = 1.6"

# Space held: frames go on, the simulation does not, though u and o stay held.
keys_down space
note "space held"
paused_collisions=$(collisions)
fresh_screenshot "$SHOTS/paused-1.png"
sleep 1
wait_more_reports 2
screenshot "$SHOTS/paused-2.png"
[ "$(collisions)" -eq "$paused_collisions" ] ||
    fail "collision lines printed while space was held ($paused_collisions, then $(collisions))"
# Only the steps draw the axle line, so no paused frame shows it.
for shot in "$SHOTS/paused-1.png" "$SHOTS/paused-2.png"; do
    [ "$(red_count "$shot")" -eq 0 ] || fail "the axle line is drawn while space is held ($shot)"
done
# The learnt grid around the robot, up to just short of the wall, is the same a second apart: the
# robot did not move and saw nothing new. The wall's blue blinks on and off every 1.25 s, and the
# texture's filtering can carry a little of it into the area, so the first picture is held to
# pictures taken half a second apart over a whole blink: one of them shows the same phase. A robot
# still driving would change them all.
read -r w h x y <<<"$(box 1.2 1.95 1.2 1.8)"
area() { convert "$1" -crop "${w}x$h+$x+$y" +repage "$2"; }
area "$SHOTS/paused-1.png" "$SHOTS/paused-1-area.png"
changes=()
for n in 2 3 4 5 6 7; do
    [ "$n" -eq 2 ] || { sleep 0.5; screenshot "$SHOTS/paused-$n.png"; }
    area "$SHOTS/paused-$n.png" "$SHOTS/paused-$n-area.png"
    changed=$(differing_pixels "$SHOTS/paused-1-area.png" "$SHOTS/paused-$n-area.png")
    changes+=("$changed")
    [ "$changed" = 0 ] && break
done
[ "$changed" = 0 ] ||
    fail "the robot's surroundings changed while space was held: ${changes[*]} pixels differ"

# Space released, u and o still held: the drive goes on into the wall.
keys_up space
note "space released"
hit=
for ((i = 0; i < 600; i++)); do
    output_ends_whole
    [ "$(collisions)" -gt 0 ] && { hit=1; break; }
    alive
    sleep 0.05
done
[ -n "$hit" ] || fail "no collision reported within 30 s of driving at the wall"
note "collision reported"
# Still held, the keys only make the robot creep: every step at the wall collides again and
# stops the wheels, after one step's speed increment (about 0.03 world units a second).
sleep 0.5
keys_up u o

# --- At the wall ---------------------------------------------------------------------------------
# Screenshots until there is one with the blink off, one with it on and one with the axle line.
off_shot=
on_shot=
red_shot=
for ((i = 0; i < 80; i++)); do
    file=$SHOTS/wall-$i.png
    screenshot "$file"
    output_ends_whole
    case $(blink_of "$file") in
        off) [ -n "$off_shot" ] || off_shot=$file ;;
        on) [ -n "$on_shot" ] || on_shot=$file ;;
    esac
    # Every colliding step up to this picture has printed its line by now.
    [ -z "$red_shot" ] && [ "$(red_count "$file")" -gt 0 ] && { red_shot=$file; red_collisions=$(collisions); }
    [ -n "$off_shot" ] && [ -n "$on_shot" ] && [ -n "$red_shot" ] && break
    sleep 0.1
done
[ -n "$off_shot" ] || fail "no screenshot at the wall with the blink off"
[ -n "$on_shot" ] || fail "no screenshot at the wall with the blink on"
[ -n "$red_shot" ] || fail "no screenshot at the wall shows the axle line"
note "blink off: $off_shot, on: $on_shot, axle: $red_shot"

# The robot stopped with its axle at the wall's face, x = 2.0, hardly further in for the half
# second of creeping (the line is 3 pixels wide). Unstopped it would have gone 0.13 further.
wall_limit=$(creep_limit 2.045 0.5 "$red_collisions")
note "$red_collisions collision lines by the picture at the wall: the axle may reach x $wall_limit"
expect_red_within "$red_shot" "axle at the wall" 1.975 "$wall_limit" 1.43 1.57

# Blink off: the marks alone. The axle's track from the start to the wall is 47 ...
expect_grey "$off_shot" "track of the axle" 47 1.6 1.9 1.485 1.515
# ... the ground the fan saw beside it 31, within 0.2 of the path ...
expect_grey "$off_shot" "free ground seen left of the path" 31 1.6 1.9 1.635 1.665
expect_grey "$off_shot" "free ground seen right of the path" 31 1.6 1.9 1.335 1.365
# ... and no further: ground 0.25 and more beside the path is still unseen.
expect_grey "$off_shot" "ground beyond the fan's reach, left" 0 1.6 1.9 1.785 1.815
expect_grey "$off_shot" "ground beyond the fan's reach, right" 0 1.6 1.9 1.185 1.215
# The fan never looks backward: the ground just behind the start is unseen.
expect_grey "$off_shot" "ground behind the start" 0 1.335 1.415 1.485 1.515
# The wall's face (the one cell column at x 2.0-2.05) is 127 where the fan saw it; the rays end
# just inside, so the wall behind the face stays unseen. The face is one cell wide, so the
# filtered ground reaches its level only near the cell's centre.
for y in 1.35 1.65; do
    peak=$(grey_peak "$off_shot" 1.96 2.09 "$y") || fail "wall face at y $y, blink off: $peak"
    [ "$peak" -ge 118 ] && [ "$peak" -le 127 ] ||
        fail "wall face at y $y, blink off: brightest grey $peak, expected 127 (118 to 127 after filtering) in $off_shot"
done
expect_grey "$off_shot" "wall behind its face, left of the path" 0 2.085 2.115 1.635 1.665
expect_grey "$off_shot" "wall behind its face, right of the path" 0 2.085 2.115 1.335 1.365

# Blink on: a tenth of the blue is added. Marks on black ground keep their levels, the seen face
# becomes 153 and the unseen wall 25 (the far patches of it picked this shot).
expect_grey "$on_shot" "track of the axle, blink on" 47 1.6 1.9 1.485 1.515
expect_grey "$on_shot" "free ground, blink on" 31 1.6 1.9 1.635 1.665
expect_grey "$on_shot" "wall behind its face, blink on" 25 2.085 2.115 1.635 1.665
for y in 1.35 1.65; do
    peak=$(grey_peak "$on_shot" 1.96 2.09 "$y") || fail "wall face at y $y, blink on: $peak"
    [ "$peak" -ge 144 ] && [ "$peak" -le 153 ] ||
        fail "wall face at y $y, blink on: brightest grey $peak, expected 153 (144 to 153 after filtering) in $on_shot"
done

# --- Backing off ------------------------------------------------------------------------------------
# A collision only stops the wheels: "j" and "l" drive the robot back out of the wall.
keys_down j l
sleep 1.5
keys_up j l
wait_more_reports 3
before=$(collisions)
wait_more_reports 5
after=$(collisions)
[ "$after" -eq "$before" ] ||
    fail "collisions still reported after backing off the wall ($before, then $after)"
shot_with_red back
expect_red_within "$SHOT" "axle after backing off" 1.5 1.96 1.35 1.65

# --- Escape ends the program ------------------------------------------------------------------------
key_hold Escape 0.5
wait_exit 10
[ "$EXIT_STATUS" -eq 0 ] || fail "Escape ended robotnav with status $EXIT_STATUS"
[ ! -s "$E2E_DIR/stderr" ] || fail "robotnav wrote to stderr: $(head -c 400 "$E2E_DIR/stderr")"

# Every line after the map picture is a frame-rate report or exactly the collision message.
bad=$(tail -n +61 "$E2E_DIR/stdout" |
    grep -Evx 'COLLISION DETECTED!|(inf|[0-9]+\.[0-9]) frames/sec, [0-9]+\.[0-9]{2} ms/frame' | head -n 3 || true)
[ -z "$bad" ] || fail "stdout has lines that are neither a report nor the collision message: $bad"
[ "$(tail -c 1 "$E2E_DIR/stdout" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "stdout does not end with a newline"
note "$(collisions) collision lines"
echo "drive: ok"

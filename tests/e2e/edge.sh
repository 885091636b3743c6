#!/usr/bin/env bash
# Drives the robot into a wall, then turns it and drives it out across the map's edge and back,
# as a user would with the keyboard. At the wall and beyond the edge every step collides: the
# console gets whole "COLLISION DETECTED!" lines, the held keys only make the robot creep, and the
# program keeps running. Backing off clear of both ends the collisions; Escape exits with 0.
#
# The fixture is a 60x60 map, one cell per 0.05 world units, black except for a fully blue block
# in image columns 40-43 and rows 27-32: world x 2.0-2.2, y 1.35-1.65. The robot starts at
# (1.5, 1.5) facing +x, straight at the block's face. First the camera flies up (s) so that the
# whole map and the ground around it are in view.
source "$(dirname "$0")/lib.sh"

MAP=$E2E_DIR/block.png
SHOTS=$E2E_DIR/shots
mkdir -p "$SHOTS"

trap 'xdotool keyup --delay 0 u o j l s Escape 2>/dev/null || true; e2e_cleanup' EXIT

collisions() { grep -c 'COLLISION' "$E2E_DIR/stdout" || true; }

# output_ends_whole: fails unless stdout so far ends with a complete line.
output_ends_whole() {
    [ -s "$E2E_DIR/stdout" ] || return 0
    [ "$(tail -c 1 "$E2E_DIR/stdout" | od -An -tx1 | tr -d ' ')" = 0a ] ||
        fail "stdout ends inside a line while the program runs: $(tail -c 80 "$E2E_DIR/stdout" | od -c | tail -n 3)"
}

# red_bounds FILE: "COUNT X0 X1 Y0 Y1", the number of pure-ish red pixels (red 200 or more,
# green and blue 60 or less) and the columns and rows they span ("0" alone when there are none),
# in the window's rows above RED_LIMIT: the robot's axle, not the red X axis along the map's
# bottom edge.
RED_LIMIT=700
red_bounds() {
    convert "$1" -crop "1000x$RED_LIMIT+0+0" +repage -separate \
        \( -clone 0 -threshold 78% \) \( -clone 1 -negate -threshold 76% \) \
        \( -clone 2 -negate -threshold 76% \) -delete 0-2 -evaluate-sequence min \
        -format '%[fx:int(mean*w*h+0.5)] %@' info: 2>/dev/null |
        awk '{ if ($1 == 0 || split($2, g, /[x+]/) != 4) { print 0; exit }
               print $1, g[3], g[3] + g[1] - 1, g[4], g[4] + g[2] - 1 }'
}

# red_shot NAME: screenshots until one shows the axle line (a frame that ran no step draws none)
# and sets SHOT to it and X0 X1 Y0 Y1 to the window pixels the line spans.
red_shot() {
    local i count
    for ((i = 0; i < 60; i++)); do
        SHOT=$SHOTS/$1-$i.png
        screenshot "$SHOT"
        read -r count X0 X1 Y0 Y1 <<<"$(red_bounds "$SHOT")"
        [ "$count" -ge 10 ] && return 0
        sleep 0.05
    done
    fail "$1: no screenshot shows the robot's axle line"
}

# wait_collisions_beyond N SECONDS: waits until more than N collision lines have been printed,
# checking meanwhile that the program runs and its output ends with whole lines.
wait_collisions_beyond() {
    local n=$1 i
    for ((i = 0; i < $2 * 20; i++)); do
        output_ends_whole
        [ "$(collisions)" -gt "$n" ] && return 0
        alive
        sleep 0.05
    done
    fail "no collision reported within $2 s (still $n lines)"
}

# wait_no_collisions SECONDS: waits until three frame-rate reports in a row come without a
# collision line between them.
wait_no_collisions() {
    local i before
    for ((i = 0; i < $1 * 2; i++)); do
        before=$(collisions)
        wait_more_reports 3
        output_ends_whole
        [ "$(collisions)" -eq "$before" ] && return 0
    done
    fail "collisions still reported after $1 s ($(collisions) lines)"
}

# back_until_clear: holds j and l (both wheels backward) until the collisions stop, and a little
# longer. The robot stays where a collision stopped it, colliding at every step, until it is
# driven out; while it collides, the keys move it back a tenth of the drive's speed at a time.
back_until_clear() {
    local i before
    keys_down j l
    for ((i = 0; i < 200; i++)); do
        before=$(collisions)
        wait_more_reports 3
        output_ends_whole
        alive
        [ "$(collisions)" -eq "$before" ] && break
    done
    sleep 0.2
    keys_up j l
    [ "$i" -lt 200 ] || fail "backing did not clear the robot of the collision in 60 s"
    wait_no_collisions 10
}

# --- The fixture and the view ---------------------------------------------------------------------
make_map "$MAP" -size 60x60 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 40,27 43,32'
start_robotnav "$MAP"
wait_window
wait_reports 2
[ "$(head -n 60 "$E2E_DIR/stdout")" = "$(map_picture "$MAP")" ] ||
    fail "the map picture does not show the fixture's block"

# Fly up: looking straight down, "s" moves the eye back along +z, so the view widens around the
# middle of the map, which stays at pixel (500, 350).
key_hold s 3
fresh_screenshot "$SHOTS/view.png"
sky=$(pixel "$SHOTS/view.png" 999 0)
# The map's square ends where the sky colour starts: to the right along row 350 and upward along
# column 500. Everything in world units follows from these two edges, x = 3 and y = 3.
right_edge=$(pixels "$SHOTS/view.png" 500 350 500 1 |
    awk -v sky="$sky" '$3 " " $4 " " $5 != sky { last = $1 } END { print last }')
top_edge=$(pixels "$SHOTS/view.png" 500 0 1 350 |
    awk -v sky="$sky" '$3 " " $4 " " $5 != sky && first == "" { first = $2 } END { print first }')
[ -n "$right_edge" ] && [ -n "$top_edge" ] && [ "$right_edge" -lt 999 ] && [ "$top_edge" -gt 0 ] ||
    fail "the map's edges are not in view after flying up (sky $sky, right $right_edge, top $top_edge)"
# Pixels to a world unit, from either edge; the two agree when the view is as it should be.
scale=$(awk -v r="$right_edge" 'BEGIN { printf "%.3f", (r + 1 - 500) / 1.5 }')
awk -v s="$scale" -v t="$top_edge" 'BEGIN { exit !((350 - t) / 1.5 > s * 0.97 && (350 - t) / 1.5 < s * 1.03) }' ||
    fail "the map is not square on the screen: right edge at $right_edge, top edge at $top_edge"
note "sky $sky; map's right edge at pixel $right_edge, top edge at $top_edge; $scale pixels a unit"
# world_x PIXEL, world_y PIXEL: the world coordinate of a pixel column or row, to 3 places.
world_x() { awk -v s="$scale" -v p="$1" 'BEGIN { printf "%.3f", 1.5 + (p + 0.5 - 500) / s }'; }
world_y() { awk -v s="$scale" -v p="$1" 'BEGIN { printf "%.3f", 1.5 - (p + 0.5 - 350) / s }'; }
# within V LOW HIGH: LOW <= V <= HIGH, for decimals.
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# The X axis runs along the map's bottom edge (y = 0), its label just above: the axle is looked
# for above y = 0.2 only.
RED_LIMIT=$(awk -v s="$scale" 'BEGIN { printf "%d", 350 + 1.3 * s }')
red_shot start
note "axle at the start: x $(world_x "$X0")..$(world_x "$X1"), y $(world_y "$Y1")..$(world_y "$Y0")"
[ "$(collisions)" -eq 0 ] || fail "collision before driving: $(grep -m 1 COLLISION "$E2E_DIR/stdout")"

# --- Into the wall --------------------------------------------------------------------------------
keys_down u o
wait_collisions_beyond 0 20
# Held on, the keys only make the robot creep into the block, every step a collision.
sleep 0.5
keys_up u o
red_shot wall
at_wall=$(collisions)
note "$at_wall collision lines at the wall; axle x $(world_x "$X0")..$(world_x "$X1")"
# The axle stopped at the block's face (x = 2.0), hardly beyond it.
within "$(world_x "$X0")" 1.94 "$(creep_limit 2.06 0.5 "$at_wall")" &&
    within "$(world_x "$X1")" 1.94 "$(creep_limit 2.08 0.5 "$at_wall")" ||
    fail "the axle is not at the block's face: x $(world_x "$X0")..$(world_x "$X1") after $at_wall collision lines"

# Stopped in the block's face, the robot collides at every step until it is backed out.
wait_more_reports 3
[ "$(collisions)" -gt "$at_wall" ] || fail "no collision while the robot rests in the block's face"
back_until_clear

# --- Turn left and out across the top edge --------------------------------------------------------
# "o" alone drives the right wheel only: the robot turns toward the slower left wheel, from +x
# toward +y, by about 80 degrees in 0.6 s.
key_hold o 0.6
wait_no_collisions 10
before_edge=$(collisions)
keys_down u o
wait_collisions_beyond "$before_edge" 25
note "collision $(collisions) on the way up"
# Held on, the keys creep the robot on over the edge, every step a collision.
sleep 3
keys_up u o
output_ends_whole
alive
red_shot beyond
note "axle beyond the edge: x $(world_x "$X0")..$(world_x "$X1"), y $(world_y "$Y1")..$(world_y "$Y0")"
# Part of the axle lies past the top edge, over the sky around the map.
[ "$Y0" -lt "$top_edge" ] ||
    fail "the axle has not crossed the map's top edge: its top row $Y0, the edge's $top_edge"
over_edge=$(($(collisions) - before_edge))
within "$(world_y "$Y1")" 2.8 "$(creep_limit 3.2 3 "$over_edge")" ||
    fail "the axle is not at the top edge: y down to $(world_y "$Y1") after $over_edge collision lines"
[ "$(collisions)" -gt $((before_edge + 50)) ] ||
    fail "creeping over the edge did not collide at every step ($before_edge, then $(collisions) lines)"

# --- Back onto the map ----------------------------------------------------------------------------
# Backing (j and l) creeps back; once the whole axle is on the map again the collisions end.
back_until_clear
red_shot back
note "axle back on the map: x $(world_x "$X0")..$(world_x "$X1"), y $(world_y "$Y1")..$(world_y "$Y0")"
[ "$Y0" -gt "$top_edge" ] || fail "the axle is still at or past the top edge: row $Y0"

# --- Escape ends the program ------------------------------------------------------------------------
key_hold Escape 0.5
wait_exit 10
[ "$EXIT_STATUS" -eq 0 ] || fail "Escape ended robotnav with status $EXIT_STATUS"
[ ! -s "$E2E_DIR/stderr" ] || fail "robotnav wrote to stderr: $(head -c 400 "$E2E_DIR/stderr")"
bad=$(tail -n +61 "$E2E_DIR/stdout" |
    grep -Evx 'COLLISION DETECTED!|(inf|[0-9]+\.[0-9]) frames/sec, [0-9]+\.[0-9]{2} ms/frame' | head -n 3 || true)
[ -z "$bad" ] || fail "stdout has lines that are neither a report nor the collision message: $bad"
[ "$(tail -c 1 "$E2E_DIR/stdout" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "stdout does not end with a newline"
note "$(collisions) collision lines in all, $at_wall of them at the wall"
echo "edge: ok"

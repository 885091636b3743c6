# An occupancy map as robotics keeps it, a PGM of dark walls on a light floor with its map-server
# YAML description, as a user brings it: read directly the light floor is solid and the robot
# collides at once; converted by robotnav-map, robotnav's picture shows the walls (and the grey
# patch of unknown occupancy) as "X", and the robot driven across the free floor never collides.
source "$(dirname "$0")/lib.sh"
: "${ROBOTNAV_MAP:?path of the robotnav-map program}"

maps=$E2E_DIR/maps
# walls.pgm and walls.yaml, and walls.rgb, the map they stand for; the robot starts in the middle
# and drives along +x, toward the right edge, through open floor.
bash "$ROBOTNAV_SOURCE/tests/occupancy_fixture.sh" "$maps"
expected=$(rgb_picture "$maps/walls.rgb" 120 120)

# axle_x: the mean window column of the red axle line near the middle row of the window (the
# view looks straight down on the world's middle, at column 500; the red X axis lies far below).
axle_x() {
    axle_screenshot "$E2E_DIR/axle.png"
    pixels "$E2E_DIR/axle.png" 300 250 600 200 |
        awk '$3 > 200 && $4 < 80 && $5 < 80 { n++; sum += $1 } END { print n ? int(sum / n) : -1 }'
}

# drive_and_look MAP: starts robotnav on MAP, keeps its picture in PICTURE, drives straight ahead
# with both wheels for a while and sets COLLISIONS to the number of collision lines and MOVED to
# how many window columns the axle went right; ends it with Escape.
drive_and_look() {
    local before
    start_robotnav "$1"
    wait_window
    wait_reports 1
    PICTURE=$(head -n 60 "$E2E_DIR/stdout")
    before=$(axle_x)
    keys_down u o
    sleep 0.6
    keys_up u o
    MOVED=$(($(axle_x) - before))
    COLLISIONS=$(grep -c '^COLLISION DETECTED!$' "$E2E_DIR/stdout" || true)
    note "the axle went $MOVED columns right; $COLLISIONS collision lines"
    # Held for a while: the frame loop polls it, and a tap can fall between two frames.
    key_hold Escape 0.5
    wait_exit 20
    [ "$EXIT_STATUS" -eq 0 ] || fail "$1: exit status $EXIT_STATUS after Escape"
}

note "the PGM read as it is (through a PNG): its light floor is solid"
convert "$maps/walls.pgm" "$maps/as-is.png"
drive_and_look "$maps/as-is.png"
[ "$COLLISIONS" -gt 0 ] || fail "the unconverted map gave no collision"

note "converted from the YAML description"
"$ROBOTNAV_MAP" "$maps/walls.yaml" "$maps/walls.png" >"$E2E_DIR/convert.out" 2>"$E2E_DIR/convert.err" ||
    fail "robotnav-map: $(cat "$E2E_DIR/convert.err")"
[ "$(wc -l <"$E2E_DIR/convert.err")" -eq 1 ] &&
    grep -q 'resolution and origin do not apply' "$E2E_DIR/convert.err" ||
    fail "robotnav-map's notice: $(cat "$E2E_DIR/convert.err")"
drive_and_look "$maps/walls.png"
if [ "$PICTURE" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$PICTURE") >&2 || true
    fail "the converted map's picture is not the walls"
fi
[ "$COLLISIONS" -eq 0 ] || fail "$COLLISIONS collisions on the free floor"
# About 0.15 world units, some 50 window columns.
[ "$MOVED" -ge 20 ] || fail "the axle moved $MOVED columns to the right, not 20 or more"
grep -q 'frames/sec' "$E2E_DIR/stdout" || fail "no frame-rate line"

echo "occupancy: all checks passed"

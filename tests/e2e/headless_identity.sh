#!/usr/bin/env bash
# The windowless runner replays a drive exactly as the interactive program runs it: the same
# timeline through robotnav, its frames falling on every simulation step (frame_script.c moves
# GLUT's clock and holds the keys; gdb reads the world at the end), and through
# robotnav-headless --drive gives the same learnt grid and the same wheels, byte for byte.
source "$(dirname "$0")/lib.sh"
: "${ROBOTNAV_HEADLESS:?path of robotnav-headless}"
: "${ROBOTNAV_FRAME_SCRIPT:?path of the frame_script module}"

# A small floor with a wall ahead of the start (the drive collides with it), a grey patch whose
# rays end early and a pillar to the left.
MAP=$E2E_DIR/map.png
make_map "$MAP" -size 120x120 xc:'rgb(0,0,20)' \
    -fill 'rgb(0,0,255)' -draw 'rectangle 92,10 100,110' \
    -fill 'rgb(0,0,100)' -draw 'rectangle 40,70 70,110' \
    -fill 'rgb(0,0,200)' -draw 'rectangle 55,15 65,30'

# Times on whole steps, keys changing in every way: both wheels, one, spins, none, and back.
DRIVE=$E2E_DIR/drive.txt
cat >"$DRIVE" <<'TIMELINE'
# time keys
0     uo
1.8   -
2.05  ul
2.4   uo
3.1   j
3.35  o
3.9   jl
4.2   u
4.6   ol
5     uo
7.5   -
TIMELINE
# The keys of every step, from the rule that step n holds the last line at or before n x 0.01 s.
awk '!/^#/ && NF == 2 { step[n] = int($1 * 100 + 0.5); keys[n] = $2; n++ }
     END { for (s = 0; s < step[n - 1]; s++) { while (i + 1 < n && step[i + 1] <= s) i++
                                               print keys[i] } }' "$DRIVE" >"$E2E_DIR/steps.txt"
STEPS=$(wc -l <"$E2E_DIR/steps.txt")
[ "$STEPS" -eq 750 ] || fail "the timeline makes $STEPS steps, not 750"

# --- robotnav, one step a frame -----------------------------------------------------------------
RUN_DIR=$E2E_DIR/run
mkdir -p "$RUN_DIR"
cp -- "$MAP" "$RUN_DIR/sensors.jpg"
cat >"$E2E_DIR/read.gdb" <<GDB
set pagination off
set confirm off
set debuginfod enabled off
set breakpoint pending on
set environment LD_PRELOAD=$ROBOTNAV_FRAME_SCRIPT
set environment ROBOTNAV_FRAME_SCRIPT=$E2E_DIR/steps.txt
set environment ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0
break frameScriptDone
run >$E2E_DIR/stdout 2>$E2E_DIR/stderr
dump binary memory $E2E_DIR/grid.bin world->known.cells._M_impl._M_start world->known.cells._M_impl._M_finish
printf "wheels %.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", world->leftWheel.x, world->leftWheel.y, world->rightWheel.x, world->rightWheel.y, world->leftSpeed, world->rightSpeed
printf "time %.17g\n", world->time
kill
quit
GDB
(cd "$RUN_DIR" && ulimit -c 0 &&
    timeout 120 gdb -q -batch -nx -x "$E2E_DIR/read.gdb" "$ROBOTNAV" >"$E2E_DIR/gdb.log" 2>&1) ||
    true
WHEELS=$(sed -n 's/^wheels //p' "$E2E_DIR/gdb.log")
[ -n "$WHEELS" ] && [ -s "$E2E_DIR/grid.bin" ] ||
    fail "robotnav did not reach the end of the script: $(tail -n 20 "$E2E_DIR/gdb.log")"
note "robotnav after $STEPS frames: wheels $WHEELS, time $(sed -n 's/^time //p' "$E2E_DIR/gdb.log")"
ROBOTNAV_COLLISIONS=$(grep -c '^COLLISION DETECTED!$' "$E2E_DIR/stdout" || true)

# --- robotnav-headless, the same timeline ----------------------------------------------------------
OUT=$E2E_DIR/out
"$ROBOTNAV_HEADLESS" --drive "$DRIVE" --out "$OUT" "$MAP" >"$E2E_DIR/headless.stdout" ||
    fail "robotnav-headless failed: $(cat "$E2E_DIR/headless.stdout")"
ROWS=$(($(wc -l <"$OUT/track.csv") - 1))
[ "$ROWS" -eq "$STEPS" ] || fail "track.csv has $ROWS rows for $STEPS steps"
HEADLESS_WHEELS=$(tail -n 1 "$OUT/track.csv" | cut -d, -f3-8)
[ "$HEADLESS_WHEELS" = "$WHEELS" ] ||
    fail "the wheels differ: robotnav $WHEELS, robotnav-headless $HEADLESS_WHEELS"
HEADLESS_COLLISIONS=$(cut -d, -f9 "$OUT/track.csv" | grep -c '^1$' || true)
[ "$HEADLESS_COLLISIONS" -eq "$ROBOTNAV_COLLISIONS" ] ||
    fail "robotnav collided $ROBOTNAV_COLLISIONS times, robotnav-headless $HEADLESS_COLLISIONS"
[ "$HEADLESS_COLLISIONS" -gt 0 ] || fail "the drive never reached the wall"

# The learnt grid: robotnav's marks (bottom row first) in the ground's greys, top row first,
# against learnt.png as ImageMagick decodes it. Marks 0, 2, 3 and 8 are the greys 0, 31, 47, 127.
[ "$(stat -c %s "$E2E_DIR/grid.bin")" -eq $((120 * 120)) ] || fail "robotnav's grid is not 120 x 120"
UNEXPECTED=$(tr -d '\000\002\003\010' <"$E2E_DIR/grid.bin" | wc -c)
[ "$UNEXPECTED" -eq 0 ] || fail "robotnav's grid holds $UNEXPECTED bytes that are not marks"
tr '\002\003\010' '\037\057\177' <"$E2E_DIR/grid.bin" >"$E2E_DIR/greys.raw"
convert -size 120x120 -depth 8 gray:"$E2E_DIR/greys.raw" -flip gray:"$E2E_DIR/robotnav.gray"
convert "$OUT/learnt.png" -depth 8 gray:"$E2E_DIR/headless.gray"
cmp -s "$E2E_DIR/robotnav.gray" "$E2E_DIR/headless.gray" ||
    fail "the learnt grids differ: $(cmp "$E2E_DIR/robotnav.gray" "$E2E_DIR/headless.gray" | head -n 1)"
for grey in 31 47 127; do
    count=$(od -An -v -tu1 -w1 "$E2E_DIR/headless.gray" | grep -cx " *$grey" || true)
    [ "$count" -gt 0 ] || fail "the drive left no cell of grey $grey"
done
note "identical after $STEPS steps and $HEADLESS_COLLISIONS collisions"
echo "headless_identity: ok"

#!/usr/bin/env bash
# robotnav-headless as a user meets it: its outputs read back with independent decoders, two runs
# of the same drive giving the same bytes, and bad command lines, maps and drive files refused
# before the run starts, with the reason and exit status 2.
source "$(dirname "$0")/headless_lib.sh"

# --- the outputs ---------------------------------------------------------------------------------
# 120 by 80 cells, a wall over the image's top 36 rows (world y from 1.65 up): the robot starts
# at (1.5, 1.5) facing +x, so the fan's left rays reach the wall and its right rays open floor.
MAP=$H_DIR/wall-north.png
make_map "$MAP" -size 120x80 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 0,0 119,35'
printf '0 uo\n0.5 -\n1 -\n' >"$H_DIR/drive.txt"
run_headless outputs --drive "$H_DIR/drive.txt" --out "$H_DIR/out" "$MAP"
[ "$STATUS" -eq 0 ] || fail "the run ended with status $STATUS: $(cat "$H_DIR/outputs.stderr")"
# The one thing said: the map is not square.
[ "$(cat "$H_DIR/outputs.stderr")" = "robotnav-headless: the map is 120 x 80 pixels: it is \
stretched to the square world, 3 units on a side" ] || fail "stderr: $(cat "$H_DIR/outputs.stderr")"
check_outputs "$H_DIR/out" 120 80 100
ls -A "$H_DIR/out" | grep -qv -e '^learnt.png$' -e '^overlay.png$' -e '^track.csv$' \
    -e '^coverage.csv$' -e '^summary.json$' && fail "the folder holds more than the outputs: $(ls -A "$H_DIR/out")"
grep -qx '100 steps, 1.00 s simulated in [0-9.]* s: [0-9.]* times real time' "$H_DIR/outputs.stdout" ||
    fail "stdout does not say the steps: $(head -n 1 "$H_DIR/outputs.stdout")"
grep -qx 'ended: completed' "$H_DIR/outputs.stdout" || fail "stdout does not say the run completed"

# learnt.png as ImageMagick decodes it: the marks' greys in the right rows. Seen wall (127) only
# in the wall's rows, seen floor (31) and the axle's track (47) only below them.
convert "$H_DIR/out/learnt.png" -depth 8 gray:"$H_DIR/learnt.gray"
read -r walls floors tracks misplaced others <<<"$(od -An -v -tu1 -w120 "$H_DIR/learnt.gray" | awk '
    { for (x = 1; x <= NF; x++) {
          g = $x; row = NR - 1
          if (g == 127) { walls++; if (row > 35) misplaced++ }
          else if (g == 31) { floors++; if (row <= 35) misplaced++ }
          else if (g == 47) { tracks++; if (row <= 35) misplaced++ }
          else if (g != 0) others++ } }
    END { print walls + 0, floors + 0, tracks + 0, misplaced + 0, others + 0 }')"
note "learnt.png: $walls wall, $floors floor, $tracks track cells"
[ "$walls" -gt 0 ] && [ "$floors" -gt 0 ] && [ "$tracks" -gt 0 ] ||
    fail "learnt.png lacks a kind of mark: $walls wall, $floors floor, $tracks track"
[ "$misplaced" -eq 0 ] || fail "learnt.png has $misplaced marks on the wrong side of the wall"
[ "$others" -eq 0 ] || fail "learnt.png has $others cells of greys no mark makes"
# The summary counts the same cells.
[ "$(summary_value "$H_DIR/out" cells_obstacle)" = "$walls" ] &&
    [ "$(summary_value "$H_DIR/out" cells_free)" = "$floors" ] &&
    [ "$(summary_value "$H_DIR/out" cells_track)" = "$tracks" ] ||
    fail "summary.json's cell counts differ from learnt.png: $(cat "$H_DIR/out/summary.json")"
[ "$(summary_value "$H_DIR/out" sim_seconds)" = 1.0 ] || fail "sim_seconds is not 1.0"
[ "$(summary_value "$H_DIR/out" ended)" = completed ] || fail "the summary does not say completed"
share=$(summary_value "$H_DIR/out" free_seen_share)
# The floor is 120 x 44 cells.
expected=$(awk -v f="$floors" -v t="$tracks" 'BEGIN { printf "%.6f", (f + t) / (120 * 44) }')
[ "$(printf '%.6f' "$share")" = "$expected" ] || fail "free_seen_share $share, not $expected"
# The overlay is the map's size in colour, and the track shows in it.
[ "$(identify -format '%[channels]' "$H_DIR/out/overlay.png")" = srgb ] ||
    fail "overlay.png is not RGB"

# --- determinism ---------------------------------------------------------------------------------
# The same map and drive file, twice: the same bytes, the summary's two wall-clock members aside.
BUNDLED=$ROBOTNAV_SOURCE/maps/sensors.jpg
printf '0 uo\n2 u\n2.5 uo\n4 jl\n4.5 o\n5 uo\n9 -\n' >"$H_DIR/wander.txt"
outputs_hash() {
    { cat "$1/learnt.png" "$1/overlay.png" "$1/track.csv"
      grep -v -e '"wall_seconds"' -e '"realtime_factor"' "$1/summary.json"; } | sha256sum
}
for run in 1 2; do
    run_headless twice-$run --drive "$H_DIR/wander.txt" --out "$H_DIR/twice-$run" "$BUNDLED"
    [ "$STATUS" -eq 0 ] || fail "run $run ended with status $STATUS"
done
check_outputs "$H_DIR/twice-1" 600 600 900
[ "$(outputs_hash "$H_DIR/twice-1")" = "$(outputs_hash "$H_DIR/twice-2")" ] ||
    fail "two runs of the same drive differ"
[ "$(summary_value "$H_DIR/twice-1" collisions)" -gt 0 ] || fail "the wander never touched a wall"
# Collisions show in pure red on the overlay, and only where there were some.
red_pixels() { convert "$1" -depth 8 txt:- | grep -c '#FF0000' || true; }
[ "$(red_pixels "$H_DIR/twice-1/overlay.png")" -gt 0 ] || fail "no collision shows on the overlay"
[ "$(red_pixels "$H_DIR/out/overlay.png")" -eq 0 ] || fail "a run without collisions shows some"
# --seconds past the timeline's end goes on with its last keys; shorter cuts it.
run_headless shorter --drive "$H_DIR/wander.txt" --seconds 3 --out "$H_DIR/shorter" "$BUNDLED"
check_outputs "$H_DIR/shorter" 600 600 300
cmp -s <(head -n 301 "$H_DIR/twice-1/track.csv") "$H_DIR/shorter/track.csv" ||
    fail "a shorter run of the same drive is not the start of the longer one"

# --- an occupancy map -----------------------------------------------------------------------------
# Dark is occupied: the robot starts on open floor in the middle and drives into the light-framed
# room's dark wall on the right. Read as a plain map, the light floor would be blocked at once.
bash "$ROBOTNAV_SOURCE/tests/occupancy_fixture.sh" "$H_DIR/occupancy" >/dev/null
printf '0 uo\n6 -\n' >"$H_DIR/ahead.txt"
run_headless occupancy --occupancy --drive "$H_DIR/ahead.txt" --out "$H_DIR/occ" \
    "$H_DIR/occupancy/walls.yaml"
[ "$STATUS" -eq 0 ] || fail "--occupancy: status $STATUS: $(cat "$H_DIR/occupancy.stderr")"
check_outputs "$H_DIR/occ" 120 120 600
[ "$(sed -n 2p "$H_DIR/occ/track.csv" | cut -d, -f9)" = 0 ] ||
    fail "--occupancy: the first step collided on the open floor"
[ "$(summary_value "$H_DIR/occ" collisions)" -gt 0 ] || fail "--occupancy: the wall was not met"
run_headless plain-pgm --drive "$H_DIR/ahead.txt" --out "$H_DIR/plain-pgm" \
    "$H_DIR/occupancy/walls.pgm"
[ "$STATUS" -ne 0 ] || [ "$(sed -n 2p "$H_DIR/plain-pgm/track.csv" | cut -d, -f9)" = 1 ] ||
    fail "the occupancy map read as a plain map did not block the light floor"
run_headless bad-occupancy --occupancy --out "$H_DIR/bad-occ" "$H_DIR/none.yaml"
[ "$STATUS" -eq 2 ] && grep -q "^robotnav-headless: can't load occupancy map: " \
    "$H_DIR/bad-occupancy.stderr" || fail "a missing occupancy map: $(cat "$H_DIR/bad-occupancy.stderr")"

# --- progress ----------------------------------------------------------------------------------
# At a terminal (script gives the run one), a run longer than a second keeps one line on stderr
# up to date and clears it at the end; without a terminal the runs above wrote nothing there.
# The controller's one answer comes after 1.2 s, so the run lasts that long however fast it steps.
SLOW='read -r line; sleep 1.2; echo ul; while read -r line; do echo ul; done'
script -qec "'$ROBOTNAV_HEADLESS' --controller '$SLOW' --every 100000 --seconds 20 \
    --out '$H_DIR/progress' '$BUNDLED' >/dev/null" /dev/null >"$H_DIR/terminal.txt"
updates=$(grep -o $'\r[0-9]*\.[0-9][0-9] s simulated, [0-9.]* times real time ' "$H_DIR/terminal.txt" | wc -l)
[ "$updates" -ge 1 ] || fail "no progress at a terminal: $(od -c "$H_DIR/terminal.txt" | head -n 5)"
[ "$(tail -c 4 "$H_DIR/terminal.txt" | od -An -c | tr -d ' ')" = '\r033[K' ] ||
    fail "the progress line is not cleared at the end"
note "$updates progress updates at a terminal"

# --- told to stop ---------------------------------------------------------------------------------
# SIGTERM and SIGINT end the run promptly whatever it waits for, every output written, status 130:
# between steps, and while the controller is slow to answer under a timeout of a day. The signal
# is sent once the run is there: stepping (its track has rows), or waiting for the controller's
# first answer (the controller has read the first line).
# signal | stopped at step 0 (yes/no)
while IFS='|' read -r signal at_zero; do
    [ -n "$signal" ] || continue
    name=stopped-$signal-$at_zero
    if [ "$at_zero" = yes ]; then
        controller="read -r line; touch '$H_DIR/$name.read'; sleep 90"
    else
        controller='while read -r line; do echo ul; done'
    fi
    "$ROBOTNAV_HEADLESS" --controller "$controller" --every 100000 --seconds 100000 \
        --timeout 86400 --out "$H_DIR/$name" "$BUNDLED" >"$H_DIR/$name.stdout" \
        2>"$H_DIR/$name.stderr" &
    runner=$!
    if [ "$at_zero" = yes ]; then
        wait_for "$name: the controller to read its first line" test -e "$H_DIR/$name.read"
    else
        wait_for "$name: the run's first steps" lines_at_least 2 "$H_DIR/$name/track.csv.part"
    fi
    sent=$(date +%s%N)
    kill -"$signal" "$runner"
    STATUS=0
    wait "$runner" || STATUS=$?
    took=$((($(date +%s%N) - sent) / 1000000))
    [ "$STATUS" -eq 130 ] || fail "$name: status $STATUS, not 130"
    # Not the controller's sleep of a minute and a half, nor the day of its timeout.
    [ "$took" -lt 60000 ] || fail "$name: took $took ms to end"
    stopped_at=$(sed -n 's/^ended: interrupted at step \([0-9]*\)$/\1/p' "$H_DIR/$name.stdout")
    [ -n "$stopped_at" ] || fail "$name: stdout does not say where: $(cat "$H_DIR/$name.stdout")"
    if [ "$at_zero" = yes ]; then
        [ "$stopped_at" -eq 0 ] || fail "$name: stopped at $stopped_at while waiting at step 0"
    else
        [ "$stopped_at" -gt 0 ] || fail "$name: stopped at step 0"
    fi
    grep -qxF "robotnav-headless: interrupted at step $stopped_at" "$H_DIR/$name.stderr" ||
        fail "$name: stderr: $(cat "$H_DIR/$name.stderr")"
    check_outputs "$H_DIR/$name" 600 600 "$stopped_at"
    note "$name: stopped at step $stopped_at in $took ms"
done <<ROWS
TERM|no
INT|no
TERM|yes
INT|yes
HUP|no
HUP|yes
ROWS
# While the map loads, there is nothing to write: a signal ends the program at once, saying so.
# An 8000 x 8000 occupancy image takes seconds to convert.
python3 - "$H_DIR/large.png" <<'PY'
import struct, sys, zlib
side = 8000
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
pixels = zlib.compress((b"\0" + b"\xff" * side) * side, 1)
header = struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))
PY
for signal in TERM INT HUP; do
    "$ROBOTNAV_HEADLESS" --occupancy --out "$H_DIR/loading-$signal" "$H_DIR/large.png" \
        >"$H_DIR/loading.stdout" 2>"$H_DIR/loading.stderr" &
    runner=$!
    # A fifth of a second of its own processor time: past its start, well into the seconds of
    # the conversion.
    wait_for "the runner to start loading" cpu_ticks_at_least 20 "$runner"
    kill -"$signal" "$runner"
    STATUS=0
    wait "$runner" || STATUS=$?
    [ "$STATUS" -eq 130 ] || fail "SIG$signal while loading: status $STATUS"
    [ "$(cat "$H_DIR/loading.stderr")" = \
        "robotnav-headless: interrupted while loading, nothing written" ] ||
        fail "SIG$signal while loading: stderr: $(cat "$H_DIR/loading.stderr")"
    [ ! -e "$H_DIR/loading-$signal" ] || fail "SIG$signal while loading made the output folder"
done

# --- the output folder ------------------------------------------------------------------------------
# One run at a time: a second run into a folder that a run is writing is refused, and the first
# one's outputs are whole.
# The first one's controller answers only once the second run has been refused.
"$ROBOTNAV_HEADLESS" --controller "read -r line; touch '$H_DIR/shared.read';
    while [ ! -e '$H_DIR/second.done' ]; do sleep 0.05; done; echo ul; while read -r line; do echo ul; done" \
    --every 100000 --seconds 2 --out "$H_DIR/shared" "$BUNDLED" >/dev/null 2>&1 &
first=$!
wait_for "the first run into a shared folder to begin" test -e "$H_DIR/shared.read"
run_headless second --drive "$H_DIR/drive.txt" --out "$H_DIR/shared" "$BUNDLED"
touch "$H_DIR/second.done"
STATUS_SECOND=$STATUS
STATUS=0
wait "$first" || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "the first run into a shared folder: status $STATUS"
[ "$STATUS_SECOND" -eq 2 ] && grep -qxF \
    "robotnav-headless: can't write the outputs: $H_DIR/shared: another run is writing into it" \
    "$H_DIR/second.stderr" || fail "a second run into a busy folder: $STATUS_SECOND, $(cat "$H_DIR/second.stderr")"
check_outputs "$H_DIR/shared" 600 600 200
# An output that cannot be put in place takes the earlier run's of its name with it, and then no
# summary.json vouches for the rest: the folder holds only this run's outputs, each whole.
cp -r "$H_DIR/out" "$H_DIR/half"
mkdir "$H_DIR/half/overlay.png.part"
printf '0 o\n0.5 -\n' >"$H_DIR/other.txt"
run_headless half --drive "$H_DIR/other.txt" --out "$H_DIR/half" "$MAP"
[ "$STATUS" -eq 1 ] || fail "an output that cannot be placed: status $STATUS"
grep -qxF "robotnav-headless: can't write the outputs: $H_DIR/half/overlay.png: cannot put it in \
place: Is a directory" "$H_DIR/half.stderr" &&
    grep -qxF "robotnav-headless: can't write the outputs: $H_DIR/half/summary.json: left out, as \
the outputs before it are not all there" "$H_DIR/half.stderr" ||
    fail "an output that cannot be placed: $(cat "$H_DIR/half.stderr")"
[ ! -e "$H_DIR/half/overlay.png" ] && [ ! -e "$H_DIR/half/summary.json" ] ||
    fail "the earlier run's overlay or summary is still there: $(ls "$H_DIR/half")"
check_track "$H_DIR/half" 50
cmp -s "$H_DIR/half/learnt.png" "$H_DIR/out/learnt.png" && fail "learnt.png is the earlier run's"
ls -A "$H_DIR/half" | grep -q '\.part\.' && fail "a temporary file is left: $(ls -A "$H_DIR/half")"
# What a killed run left at the temporary names is replaced, never written through: a link to
# another file leaves that file as it was, and a pipe is not waited on.
printf 'kept\n' >"$H_DIR/victim.txt"
# name | what is made at each temporary name ($1)
while IFS='|' read -r name make; do
    [ -n "$name" ] || continue
    mkdir "$H_DIR/stale-$name"
    for output in track.csv coverage.csv learnt.png overlay.png summary.json; do
        sh -c "$make" sh "$H_DIR/stale-$name/$output.part"
    done
    STATUS=0
    timeout 20 "$ROBOTNAV_HEADLESS" --drive "$H_DIR/drive.txt" --out "$H_DIR/stale-$name" "$MAP" \
        >/dev/null 2>"$H_DIR/stale-$name.stderr" || STATUS=$?
    [ "$STATUS" -eq 0 ] || fail "stale $name: status $STATUS: $(cat "$H_DIR/stale-$name.stderr")"
    [ "$(cat "$H_DIR/victim.txt")" = kept ] || fail "stale $name: the run wrote through it"
    check_outputs "$H_DIR/stale-$name" 120 80 100
    for output in track.csv coverage.csv learnt.png overlay.png summary.json; do
        [ -f "$H_DIR/stale-$name/$output" ] && [ ! -L "$H_DIR/stale-$name/$output" ] ||
            fail "stale $name: $output is not a file of its own"
    done
    [ -z "$(ls -A "$H_DIR/stale-$name" | grep '\.part')" ] || fail "stale $name: left $(ls -A "$H_DIR/stale-$name")"
done <<ROWS
link|ln -s "$H_DIR/victim.txt" "\$1"
dangling link|ln -s "$H_DIR/nowhere" "\$1"
pipe|mkfifo "\$1"
file|printf 'old\\n' >"\$1"
ROWS
mkdir -p "$H_DIR/stale-folder/track.csv.part"
run_headless stale-folder --drive "$H_DIR/drive.txt" --out "$H_DIR/stale-folder" "$MAP"
[ "$STATUS" -eq 2 ] && grep -qxF "robotnav-headless: can't write the outputs: \
$H_DIR/stale-folder/track.csv.part: Is a directory" "$H_DIR/stale-folder.stderr" ||
    fail "a folder at track.csv.part: $STATUS, $(cat "$H_DIR/stale-folder.stderr")"

# --- standard output ---------------------------------------------------------------------------------
# Standard output that cannot take the summary (or the help) is said once, status 1; a closed
# one does not become one of the outputs.
# name | redirection | arguments | reason
while IFS='|' read -r name redirection args reason; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    STATUS=0
    eval '"$ROBOTNAV_HEADLESS" "$@" 2>"$H_DIR/$name.stderr"' "$redirection" || STATUS=$?
    [ "$STATUS" -eq 1 ] || fail "$name: status $STATUS, not 1"
    [ "$(cat "$H_DIR/$name.stderr")" = "robotnav-headless: can't write to standard output: $reason" ] ||
        fail "$name: stderr: $(cat "$H_DIR/$name.stderr")"
done <<ROWS
full|>/dev/full|--drive "$H_DIR/drive.txt" --out "$H_DIR/full" "$BUNDLED"|No space left on device
closed|>&-|--drive "$H_DIR/drive.txt" --out "$H_DIR/closed" "$BUNDLED"|Bad file descriptor
closed, and input|<&- >&-|--drive "$H_DIR/drive.txt" --out "$H_DIR/closed-both" "$BUNDLED"|Bad file descriptor
full help|>/dev/full|--help|No space left on device
closed version|>&-|--version|Bad file descriptor
ROWS
check_outputs "$H_DIR/closed" 600 600 100
check_outputs "$H_DIR/closed-both" 600 600 100

# --- refused before the run ----------------------------------------------------------------------
printf 'not an image\n' >"$H_DIR/garbage.jpg"
printf '0 uo\n1 uk\n' >"$H_DIR/unknown-key.txt"
printf '0 uo\n2 u\n1.5 -\n' >"$H_DIR/backwards.txt"
printf '# header\n1,5 uo\n' >"$H_DIR/bad-number.txt"
: >"$H_DIR/empty.txt"
mkfifo "$H_DIR/drive.fifo"
# name | arguments | what stderr says
while IFS='|' read -r name args message; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    run_headless "$name" --out "$H_DIR/refused-$name" "$@"
    [ "$STATUS" -eq 2 ] || fail "$name: status $STATUS, not 2"
    grep -qF -- "$message" "$H_DIR/$name.stderr" ||
        fail "$name: stderr says '$(cat "$H_DIR/$name.stderr")', not '$message'"
    [ ! -s "$H_DIR/$name.stdout" ] || fail "$name: wrote to stdout: $(cat "$H_DIR/$name.stdout")"
    [ ! -e "$H_DIR/refused-$name" ] || fail "$name: made the output folder"
done <<ROWS
no map||robotnav-headless: no map given
unknown option|--fast "$MAP"|robotnav-headless: unknown option '--fast'
short option|-x "$MAP"|robotnav-headless: unknown option '-x'
option after the dashes|-- -x|robotnav-headless: can't load map '-x': No such file or directory
two maps after the dashes|-- "$MAP" --seconds|robotnav-headless: more than one map given: '--seconds'
two holders|--drive "$H_DIR/drive.txt" --controller cat "$MAP"|exclude each other
missing map|"$H_DIR/none.png"|robotnav-headless: can't load map '$H_DIR/none.png': No such file or directory
garbage map|"$H_DIR/garbage.jpg"|robotnav-headless: can't load map '$H_DIR/garbage.jpg': 
folder as map|"$H_DIR"|robotnav-headless: can't load map '$H_DIR': 
unknown key|--drive "$H_DIR/unknown-key.txt" "$MAP"|robotnav-headless: $H_DIR/unknown-key.txt:2: unknown key 'k' (the keys are u, j, o, l)
time going backwards|--drive "$H_DIR/backwards.txt" "$MAP"|robotnav-headless: $H_DIR/backwards.txt:3: time 1.5 goes back before 2
bad number|--drive "$H_DIR/bad-number.txt" "$MAP"|robotnav-headless: $H_DIR/bad-number.txt:2: bad time '1,5' (seconds, as in 12 or 0.35)
empty file|--drive "$H_DIR/empty.txt" "$MAP"|robotnav-headless: $H_DIR/empty.txt: no timeline lines
missing drive file|--drive "$H_DIR/none.txt" "$MAP"|robotnav-headless: $H_DIR/none.txt: No such file or directory
pipe as drive file|--drive "$H_DIR/drive.fifo" "$MAP"|robotnav-headless: $H_DIR/drive.fifo: not a regular file but a pipe
folder as drive file|--drive "$H_DIR" "$MAP"|robotnav-headless: $H_DIR: Is a directory
exponent seconds|--seconds 1e1 "$MAP"|robotnav-headless: --seconds: bad time '1e1' (seconds, as in 12 or 0.35)
hexadecimal seconds|--seconds 0x10 "$MAP"|robotnav-headless: --seconds: bad time '0x10' (seconds, as in 12 or 0.35)
exponent timeout|--timeout 1e1 "$MAP"|robotnav-headless: --timeout: bad time '1e1' (seconds, as in 12 or 0.35)
exponent count|--every 1e1 "$MAP"|robotnav-headless: --every takes a whole number of steps from 1 on, not '1e1'
usage line|--fast "$MAP"|usage: robotnav-headless [OPTION...] MAP
ROWS
# An output folder that cannot be made is refused too.
run_headless blocked-out --out "$H_DIR/garbage.jpg/out" --seconds 1 "$MAP"
[ "$STATUS" -eq 2 ] || fail "an output folder under a file: status $STATUS"
grep -qF "robotnav-headless: can't write the outputs: $H_DIR/garbage.jpg/out: Not a directory" \
    "$H_DIR/blocked-out.stderr" || fail "blocked output folder: $(cat "$H_DIR/blocked-out.stderr")"

# Names reach stdout and stderr quoted: control bytes as escapes, so that a name can neither
# split a line nor reach the terminal as a command.
run_headless quoted-out --out "$H_DIR/o"$'\n'"ut" --seconds 0.1 "$MAP"
[ "$STATUS" -eq 0 ] || fail "an output folder with a newline: status $STATUS"
[ "$(tail -n 1 "$H_DIR/quoted-out.stdout")" = "outputs in $H_DIR/o\x0aut" ] ||
    fail "the summary splits the folder's name: $(tail -n 2 "$H_DIR/quoted-out.stdout")"
check_outputs "$H_DIR/o"$'\n'"ut" 120 80 10
run_headless quoted-drive --drive "$H_DIR/"$'\e[31mred\a' "$MAP"
[ "$STATUS" -eq 2 ] && [ "$(cat "$H_DIR/quoted-drive.stderr")" = \
    "robotnav-headless: $H_DIR/\x1b[31mred\x07: No such file or directory" ] ||
    fail "a drive file's name with escapes: $STATUS, $(cat -v "$H_DIR/quoted-drive.stderr")"

# A drive file whose last line's keys no step holds is run as asked, with a warning; --seconds
# says how long, and then nothing is said.
printf '0 uo\n' >"$H_DIR/only-start.txt"
printf '0 uo\n1 u\n' >"$H_DIR/last-keys.txt"
# name | arguments | steps | warning
while IFS='|' read -r name args steps warning; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    run_headless "$name" --out "$H_DIR/$name" "$@" "$BUNDLED"
    [ "$STATUS" -eq 0 ] || fail "$name: status $STATUS"
    [ "$(cat "$H_DIR/$name.stderr")" = "$warning" ] || fail "$name: stderr: $(cat "$H_DIR/$name.stderr")"
    check_outputs "$H_DIR/$name" 600 600 "$steps"
done <<ROWS
no step|--drive "$H_DIR/only-start.txt"|0|robotnav-headless: warning: $H_DIR/only-start.txt:1: the run ends at the last line's time, 0 s, before any step (a later line or --seconds runs on)
last keys unheld|--drive "$H_DIR/last-keys.txt"|100|robotnav-headless: warning: $H_DIR/last-keys.txt:2: the run ends at the last line's time, 1 s, so no step holds its keys (a later line or --seconds runs on)
given seconds|--drive "$H_DIR/only-start.txt" --seconds 0.5|50|
the end let go|--drive "$H_DIR/drive.txt"|100|
ROWS

# -h is --help, not a map; the version is the project's.
for flag in --help -h; do
    run_headless help "$flag"
    [ "$STATUS" -eq 0 ] && [ "$(head -n 1 "$H_DIR/help.stdout")" = \
        "usage: robotnav-headless [OPTION...] MAP" ] ||
        fail "$flag: status $STATUS, $(head -n 1 "$H_DIR/help.stdout")"
done
run_headless version --version
[ "$STATUS" -eq 0 ] && [ "$(cat "$H_DIR/version.stdout")" = "robotnav-headless $ROBOTNAV_VERSION" ] ||
    fail "--version: status $STATUS, $(cat "$H_DIR/version.stdout"), not $ROBOTNAV_VERSION"
echo "headless_runs: ok"

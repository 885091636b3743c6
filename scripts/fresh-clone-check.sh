#!/usr/bin/env bash
# The order a newcomer follows, on a fresh clone of this working tree's HEAD with nothing built:
# ./run.sh, until its first frame-rate line, then ended with Escape (status 0); then ./test.sh as
# far as its configuration (--configure-only), after which both test build folders must have the
# tests on and list them, run.sh's build/ must still have them off, and the clone must be as
# clean as it was cloned. On the way, run.sh as a user meets it: an occupancy map converted on
# the way, its usage, the maps it refuses, options it passes on that the simulator refuses, a map
# the program cannot load, and a run without a display ended with Ctrl-C.
#   scripts/fresh-clone-check.sh
# Environment: E2E_KEEP=1 keeps the clone and the outputs.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/setup.sh" test
work=$(mktemp -d)
clone=$work/clone
git clone -q --no-hardlinks "$here" "$clone"
export ROBOTNAV=$clone/build/robotnav ROBOTNAV_SOURCE=$clone
# The private X server, fail, note, wait_window, key_hold, wait_exit.
source "$here/tests/e2e/lib.sh"
trap 'e2e_cleanup; [ -n "${E2E_KEEP:-}" ] && echo "kept: $work" >&2 || rm -rf "$work"' EXIT

note "./run.sh in $clone"
start=$SECONDS
(cd "$clone" && exec "${OWNED[@]}" ./run.sh >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr") &
ROBOTNAV_PID=$!
# The first run installs what is missing and builds: minutes on a small machine.
for ((i = 0; i < 9000; i++)); do
    [ "$(report_count)" -ge 1 ] && break
    kill -0 "$ROBOTNAV_PID" 2>/dev/null ||
        fail "./run.sh ended before a frame-rate line: $(tail -n 5 "$E2E_DIR/stderr")"
    sleep 0.1
done
[ "$(report_count)" -ge 1 ] || fail "no frame-rate line from ./run.sh in 15 minutes"
note "first frame-rate line after $((SECONDS - start)) s"
wait_window
key_hold Escape 0.5
wait_exit 20
[ "$EXIT_STATUS" -eq 0 ] || fail "./run.sh ended with status $EXIT_STATUS after Escape"

# run_sh NAME ARGUMENT...: runs the clone's ./run.sh to its end; its status in RUN_STATUS, its
# output in $E2E_DIR/NAME.out and NAME.err.
run_sh() {
    local name=$1
    shift
    RUN_STATUS=0
    (cd "$clone" && exec ./run.sh "$@" >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err") || RUN_STATUS=$?
}

# An occupancy map as a user brings it, a PGM of dark walls and its YAML description, converted
# on the way by --occupancy: the picture shows the walls.
bash "$here/tests/occupancy_fixture.sh" "$work/occupancy"
note "./run.sh --occupancy"
(cd "$clone" && exec "${OWNED[@]}" ./run.sh --occupancy "$work/occupancy/walls.yaml" >"$E2E_DIR/stdout" \
    2>"$E2E_DIR/stderr") &
ROBOTNAV_PID=$!
wait_window
wait_reports 1
[ "$(head -n 60 "$E2E_DIR/stdout")" = "$(rgb_picture "$work/occupancy/walls.rgb" 120 120)" ] ||
    fail "./run.sh --occupancy: the picture is not the walls: $(head -n 60 "$E2E_DIR/stdout")"
key_hold Escape 0.5
wait_exit 20
[ "$EXIT_STATUS" -eq 0 ] || fail "./run.sh --occupancy ended with status $EXIT_STATUS after Escape"

run_sh help --help
[ "$RUN_STATUS" -eq 0 ] && [ "$(head -n 1 "$E2E_DIR/help.out")" = "usage: ./run.sh [OPTION...] [MAP]" ] ||
    fail "./run.sh --help: status $RUN_STATUS, output: $(head -n 2 "$E2E_DIR/help.out")"
run_sh h -h
cmp -s "$E2E_DIR/help.out" "$E2E_DIR/h.out" || fail "./run.sh -h does not print the usage"

# Refused before anything starts: each case a name, the argument, and the message.
mkdir -p "$work/a folder"
printf 'this is no picture\n' >"$work/notimage.txt"
refused=(
    "folder|$work/a folder|run.sh: not a file: $work/a folder"
    "missing|$work/missing.jpg|run.sh: no such map file: $work/missing.jpg"
    "option|--fast|run.sh: unknown option: --fast"
)
# Refused by the simulator, to which run.sh passed them on.
passed=(
    "range-noise|--range-noise|1|robotnav: --range-noise takes a sigma in world units from 0 to 0.2 (a plain decimal, as in 0.05), not '1'"
    "odometry-noise|--odometry-noise|2|robotnav: --odometry-noise takes a sigma per unit driven from 0 to 1 (a plain decimal, as in 0.05), not '2'"
    "slip|--slip|2|robotnav: --slip takes a sigma from 0 to 1 (a plain decimal, as in 0.05), not '2'"
    "walls|--walls|stop|robotnav: --walls takes spec or hold, not 'stop'"
)
for case in "${refused[@]}"; do
    IFS='|' read -r name argument message <<<"$case"
    run_sh "$name" "$argument"
    [ "$RUN_STATUS" -eq 2 ] || fail "./run.sh $argument: status $RUN_STATUS, not 2"
    [ "$(head -n 1 "$E2E_DIR/$name.err")" = "$message" ] ||
        fail "./run.sh $argument: said $(head -n 1 "$E2E_DIR/$name.err")"
done
for case in "${passed[@]}"; do
    IFS='|' read -r name option value message <<<"$case"
    run_sh "$name" "$option" "$value"
    [ "$RUN_STATUS" -eq 2 ] || fail "./run.sh $option $value: status $RUN_STATUS, not 2"
    grep -qxF -- "$message" "$E2E_DIR/$name.err" ||
        fail "./run.sh $option $value: said $(grep -v '^run.sh: ' "$E2E_DIR/$name.err" | head -n 1)"
done

# A map the program cannot load: its own message, then run.sh's line naming the file given.
run_sh notimage "$work/notimage.txt"
[ "$RUN_STATUS" -ne 0 ] || fail "./run.sh on a text file ended with status 0"
expected="Can't load sensor image file 'sensors.jpg': Image not of any known type, or corrupt
run.sh: the map $work/notimage.txt (copied as run/sensors.jpg) could not be loaded"
notice='^run.sh: there is no DISPLAY\|^run.sh: window cannot\|^run.sh: to run with no window'
[ "$(grep -v "$notice" "$E2E_DIR/notimage.err")" = "$expected" ] ||
    fail "./run.sh on a text file said: $(cat "$E2E_DIR/notimage.err")"

# No display: the notice, then Ctrl-C (SIGINT to the command's process group, as a terminal
# sends it) ends the run with status 130 and nothing more on stderr.
set -m
(cd "$clone" && exec env -u DISPLAY ./run.sh >"$E2E_DIR/headless.out" 2>"$E2E_DIR/headless.err") &
headless=$!
set +m
for ((i = 0; i < 300; i++)); do
    grep -q 'frames/sec' "$E2E_DIR/headless.out" && break
    kill -0 "$headless" 2>/dev/null || break
    sleep 0.1
done
grep -q 'frames/sec' "$E2E_DIR/headless.out" ||
    fail "./run.sh without a display: no frame-rate line; stderr: $(cat "$E2E_DIR/headless.err")"
kill -INT -- "-$headless"
status=0
wait "$headless" || status=$?
[ "$status" -eq 130 ] || fail "./run.sh without a display: status $status after Ctrl-C, not 130"
grep -q '^run.sh: there is no DISPLAY' "$E2E_DIR/headless.err" ||
    fail "./run.sh without a display did not say so"
noise=$(grep -v '^run.sh: ' "$E2E_DIR/headless.err" || true)
[ -z "$noise" ] || fail "./run.sh without a display, after Ctrl-C, wrote: $noise"

note "./test.sh --configure-only"
(cd "$clone" && ./test.sh --configure-only) || fail "./test.sh --configure-only failed"
grep -qx 'ROBOTNAV_TESTS:BOOL=OFF' "$clone/build/CMakeCache.txt" ||
    fail "build: ./test.sh turned the tests on in run.sh's folder"
for folder in build-test build-sanitize; do
    grep -qx 'ROBOTNAV_TESTS:BOOL=ON' "$clone/$folder/CMakeCache.txt" ||
        fail "$folder: the tests are not on after ./run.sh and ./test.sh"
    list=$(ctest --test-dir "$clone/$folder" -N)
    listed=$(sed -n 's/^Total Tests: //p' <<<"$list")
    [ "${listed:-0}" -gt 0 ] || fail "$folder: ctest lists no test"
    grep -q ' e2e\.startup$' <<<"$list" ||
        fail "$folder: ctest does not list the end-to-end tests"
    note "$folder: $listed tests listed"
done
dirty=$(git -C "$clone" status --porcelain)
[ -z "$dirty" ] || fail "the clone is not clean after ./run.sh and ./test.sh: $dirty"
echo "fresh-clone-check: ok ($((SECONDS - start)) s)"

# Standard output that is closed at start or cannot take what is written: robotnav opens its
# window, draws the map and ends with status 0 on Escape. Closed, the descriptor goes to nothing
# (not to the next file opened); full, one line on stderr says the output is lost. With options,
# standard output that could not take the summary ends the run with status 1, as the runner's
# does. A pipe whose reader has gone ends every program quietly, by the pipe's signal, as a filter
# ends.
source "$(dirname "$0")/lib.sh"

LOST="Can't write to standard output: the map picture and reports are lost"

# start_with_stdout closed|full [ARGUMENT...]: robotnav on the bundled map with the arguments,
# its stdout closed or /dev/full.
start_with_stdout() {
    RUN_DIR=$E2E_DIR/run
    rm -rf "$RUN_DIR"
    mkdir -p "$RUN_DIR"
    cp "$ROBOTNAV_SOURCE/maps/sensors.jpg" "$RUN_DIR/"
    WINDOW=
    (
        cd "$RUN_DIR" && ulimit -c 0
        if [ "$1" = closed ]; then exec >&-; else exec >/dev/full; fi
        exec env ${ROBOTNAV_PRELOAD:+"LD_PRELOAD=$ROBOTNAV_PRELOAD"} "$ROBOTNAV" "${@:2}" \
            2>"$E2E_DIR/stderr"
    ) &
    ROBOTNAV_PID=$!
}

for output in closed full; do
    note "stdout $output"
    start_with_stdout "$output"
    wait_window
    # A frame drawn: the learnt map's ground is lit, where a blocked start-up leaves black.
    lit=
    for ((i = 0; i < 100; i++)); do
        screenshot "$E2E_DIR/shot.png"
        read -r r g b <<<"$(region_mean "$E2E_DIR/shot.png" 0 0 1000 700)"
        [ $((r + g + b)) -gt 0 ] && lit=1 && break
        alive
        sleep 0.1
    done
    [ -n "$lit" ] || fail "stdout $output: the window stays black"
    key_hold Escape 0.5
    wait_exit 20
    [ "$EXIT_STATUS" -eq 0 ] || fail "stdout $output: exit status $EXIT_STATUS, not 0"
    if [ "$output" = closed ]; then
        [ ! -s "$E2E_DIR/stderr" ] || fail "stdout closed: stderr: $(cat "$E2E_DIR/stderr")"
    else
        [ "$(cat "$E2E_DIR/stderr")" = "$LOST" ] ||
            fail "stdout full: stderr is not the one notice: $(head -c 300 "$E2E_DIR/stderr")"
    fi
done

for output in closed full; do
    note "stdout $output, with --out"
    start_with_stdout "$output" --seconds 0.3 --out "$E2E_DIR/out-$output"
    wait_exit 30
    [ "$EXIT_STATUS" -eq 1 ] || fail "stdout $output with --out: exit status $EXIT_STATUS, not 1"
    reason=$([ "$output" = closed ] && echo 'Bad file descriptor' || echo 'No space left on device')
    [ "$(tail -n 1 "$E2E_DIR/stderr")" = "robotnav: can't write to standard output: $reason" ] ||
        fail "stdout $output with --out: stderr: $(cat "$E2E_DIR/stderr")"
    [ -s "$E2E_DIR/out-$output/summary.json" ] || fail "stdout $output with --out: no summary.json"
done

: "${ROBOTNAV_HEADLESS:?path of robotnav-headless}" "${ROBOTNAV_SWEEP:?path of robotnav-sweep}"
: "${ROBOTNAV_MAP:?path of robotnav-map}"
BUNDLED=$ROBOTNAV_SOURCE/maps/sensors.jpg
PIPE=$E2E_DIR/pipe
# name | command, run in the folder of sensors.jpg with its standard output a pipe that nothing
# reads any more | the output folder it leaves whole, if any
while IFS='|' read -r name command folder; do
    eval "set -- $command"
    rm -f "$PIPE"
    mkfifo "$PIPE"
    # A reader and a writer on the pipe, then the reader closed: writes get EPIPE at once.
    exec 3<>"$PIPE" 4>"$PIPE" 3<&-
    status=0
    (cd "$RUN_DIR" && exec env ${ROBOTNAV_PRELOAD:+"LD_PRELOAD=$ROBOTNAV_PRELOAD"} "$@" \
        >&4 2>"$E2E_DIR/stderr" 4>&-) || status=$?
    exec 4>&-
    [ "$status" -eq 141 ] || fail "$name into a pipe without reader: status $status, not 141 (SIGPIPE)"
    [ ! -s "$E2E_DIR/stderr" ] || fail "$name into a pipe without reader: stderr: $(cat "$E2E_DIR/stderr")"
    [ -z "$folder" ] || [ -s "$folder/summary.json" ] || fail "$name: no summary.json in $folder"
    wait_gone
done <<ROWS
window|"$ROBOTNAV"|
window with options|"$ROBOTNAV" --seconds 0.3 --out "$E2E_DIR/piped"|$E2E_DIR/piped
window help|"$ROBOTNAV" --help|
runner help|"$ROBOTNAV_HEADLESS" --version|
runner run|"$ROBOTNAV_HEADLESS" --start random --seconds 0.5 --out "$E2E_DIR/run-piped" "$BUNDLED"|$E2E_DIR/run-piped
sweep help|"$ROBOTNAV_SWEEP" --help|
sweep list|"$ROBOTNAV_SWEEP" --list --runs 2 --out "$E2E_DIR/sweep" "$BUNDLED"|
converter|"$ROBOTNAV_MAP" "$BUNDLED" -|
ROWS

echo "lost_output: all checks passed"

# Standard output that is closed at start or cannot take what is written: robotnav opens its
# window, draws the map and ends with status 0 on Escape. Closed, the descriptor goes to nothing
# (not to the next file opened); full, one line on stderr says the output is lost.
source "$(dirname "$0")/lib.sh"

LOST="Can't write to standard output: the map picture and reports are lost"

# start_with_stdout closed|full: robotnav on the bundled map, its stdout closed or /dev/full.
start_with_stdout() {
    RUN_DIR=$E2E_DIR/run
    rm -rf "$RUN_DIR"
    mkdir -p "$RUN_DIR"
    cp "$ROBOTNAV_SOURCE/maps/sensors.jpg" "$RUN_DIR/"
    WINDOW=
    (
        cd "$RUN_DIR" && ulimit -c 0
        if [ "$1" = closed ]; then exec >&-; else exec >/dev/full; fi
        exec env ${ROBOTNAV_PRELOAD:+"LD_PRELOAD=$ROBOTNAV_PRELOAD"} "$ROBOTNAV" 2>"$E2E_DIR/stderr"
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

echo "lost_output: all checks passed"

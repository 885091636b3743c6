# Shared steps of the end-to-end tests: start the real robotnav in a run folder of its own under
# the current DISPLAY, find its window, drive it with real X events and look at it.
# Each test script sources this file; ROBOTNAV is the program, ROBOTNAV_SOURCE the project.
set -euo pipefail

: "${ROBOTNAV:?path of the robotnav program}"
: "${ROBOTNAV_SOURCE:?path of the project}"
: "${DISPLAY:?an X display}"

E2E_DIR=$(mktemp -d)
ROBOTNAV_PID=
trap 'e2e_cleanup' EXIT

e2e_cleanup() {
    if [ -n "$ROBOTNAV_PID" ] && kill -0 "$ROBOTNAV_PID" 2>/dev/null; then
        kill "$ROBOTNAV_PID" 2>/dev/null || true
        wait "$ROBOTNAV_PID" 2>/dev/null || true
    fi
    if [ -n "${E2E_KEEP:-}" ]; then
        echo "kept: $E2E_DIR" >&2
    else
        rm -rf "$E2E_DIR"
    fi
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# make_map FILE SPEC...: an image made with ImageMagick's convert from the given arguments.
make_map() {
    local file=$1
    shift
    convert "$@" "$file"
}

# start_robotnav MAP: starts robotnav in a fresh run folder whose sensors.jpg is MAP (or no map
# when MAP is "-"). Its stdout and stderr go to $E2E_DIR/stdout and $E2E_DIR/stderr.
start_robotnav() {
    local map=$1
    RUN_DIR=$E2E_DIR/run
    rm -rf "$RUN_DIR"
    mkdir -p "$RUN_DIR"
    [ "$map" = - ] || cp -- "$map" "$RUN_DIR/sensors.jpg"
    (cd "$RUN_DIR" && exec "$ROBOTNAV" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr") &
    ROBOTNAV_PID=$!
}

# wait_exit SECONDS: waits for robotnav to end and sets EXIT_STATUS (128 + signal if killed).
wait_exit() {
    local seconds=$1 i
    for ((i = 0; i < seconds * 10; i++)); do
        kill -0 "$ROBOTNAV_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$ROBOTNAV_PID" 2>/dev/null && fail "robotnav still running after ${seconds}s"
    EXIT_STATUS=0
    wait "$ROBOTNAV_PID" || EXIT_STATUS=$?
    ROBOTNAV_PID=
}

# wait_window: waits until robotnav's window is mapped and sets WINDOW to its id.
wait_window() {
    local i
    WINDOW=
    for ((i = 0; i < 200; i++)); do
        WINDOW=$(xdotool search --sync --onlyvisible --pid "$ROBOTNAV_PID" 2>/dev/null | head -n 1) || true
        [ -n "$WINDOW" ] && return 0
        kill -0 "$ROBOTNAV_PID" 2>/dev/null || fail "robotnav ended early: $(cat "$E2E_DIR/stderr")"
        sleep 0.1
    done
    fail "no robotnav window"
}

# wait_reports N: waits until stdout holds at least N frame-rate lines.
wait_reports() {
    local n=$1 i
    for ((i = 0; i < 300; i++)); do
        [ "$(grep -c 'frames/sec' "$E2E_DIR/stdout" || true)" -ge "$n" ] && return 0
        kill -0 "$ROBOTNAV_PID" 2>/dev/null || fail "robotnav ended early: $(cat "$E2E_DIR/stderr")"
        sleep 0.1
    done
    fail "fewer than $n frame-rate reports"
}

# screenshot FILE: the window's picture as a PNG.
screenshot() {
    import -window "$WINDOW" "$1"
}

# key_hold KEY SECONDS: holds a key down on the window for a while, with real X events.
# The events go through XTEST to the focused window, as a user's keyboard does.
key_hold() {
    xdotool windowfocus --sync "$WINDOW"
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

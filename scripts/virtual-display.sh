# shellcheck shell=bash
# Sourced by the scripts that need an X server of their own.
#
# start_virtual_display DIR WHO [PREFIX...]: starts Xvfb with a 1280x1024 24-bit screen, no TCP
# and no reset when its last client leaves, on a display number the server picks; its log goes to
# DIR/xvfb.log. PREFIX, if given, is the command it runs under (setsid, say). Sets
# VIRTUAL_DISPLAY_PID and exports DISPLAY; says why and exits 1, naming WHO, if it does not start.
# stop_virtual_display: ends the server started, if any.
VIRTUAL_DISPLAY_PID=

start_virtual_display() {
    local dir=$1 who=$2
    shift 2
    "$@" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" \
        2>"$dir/xvfb.log" </dev/null &
    VIRTUAL_DISPLAY_PID=$!
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    if [ ! -s "$dir/display" ]; then
        cat "$dir/xvfb.log" >&2
        echo "$who: Xvfb did not start" >&2
        exit 1
    fi
    DISPLAY=":$(head -n 1 "$dir/display")"
    export DISPLAY
}

stop_virtual_display() {
    if [ -n "$VIRTUAL_DISPLAY_PID" ]; then
        kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
        wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
        VIRTUAL_DISPLAY_PID=
    fi
}

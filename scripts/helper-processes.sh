# shellcheck shell=bash
# Sourced by the scripts that start processes to help them: a virtual X server, and commands run
# as a process group of their own (ctest and every test it starts). Whatever ends the script,
# they end with it:
#   - at its end, or a failure: the script's EXIT trap calls stop_virtual_display and stop_group;
#   - SIGINT, SIGTERM, SIGHUP: end_on_signals makes each an exit (130, 143, 129), so the EXIT
#     trap runs. A shell runs a trap only once the foreground command has ended, so a command
#     that takes long is run with run_group, whose waiting a signal interrupts;
#   - the script's own death (SIGKILL, say): each helper gets SIGTERM from the kernel when the
#     process that forked it dies (setpriv's parent-death signal, OWNED). That is the script's
#     shell only when these functions are called from it, never from a subshell or a $(...),
#     whose end would end the helper at once; a shell has one thread, whose death this is.
#
# start_virtual_display DIR WHO [NUMBER]: starts Xvfb with a 1280x1024 24-bit screen, no TCP and
# no reset when its last client leaves, in a session of its own (Ctrl-C in a terminal does not
# reach it), on display NUMBER or, without one, on the first free one from a random point in a
# high range, away from those people pick. Its log goes to DIR/xvfb.log. Sets
# VIRTUAL_DISPLAY_PID and exports DISPLAY; says why and exits 1, naming WHO, if it does not start.
# stop_virtual_display: ends the server started, if any.
# run_group COMMAND...: runs COMMAND in a session of its own and waits for it; its status is
# COMMAND's. What is left of the group when COMMAND ends, or when the script ends first, is sent
# SIGTERM.
# stop_group: ends a group that run_group is running, if any (for the EXIT trap).
VIRTUAL_DISPLAY_PID=
GROUP_PID=
OWNED=(setpriv --pdeathsig TERM)

end_on_signals() {
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# in_own_session COMMAND...: COMMAND in a session of its own, started from this shell. setsid
# forks first when its caller leads a process group, as a job does under job control, and that
# fork's end would fire the parent-death signal at once.
in_own_session() {
    [[ $- != *m* ]] || { echo "helper-processes: job control is on" >&2; exit 1; }
    setsid "${OWNED[@]}" "$@" &
}

start_virtual_display() {
    local dir=$1 who=$2 n first last i
    if [ -n "${3:-}" ]; then
        first=$3 last=$3
    else
        first=$((400 + RANDOM % 500)) last=$((first + 39))
    fi
    for ((n = first; n <= last; n++)); do
        [ -e "/tmp/.X$n-lock" ] && [ "$first" != "$last" ] && continue
        : >"$dir/xvfb.display"
        in_own_session Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
            3>"$dir/xvfb.display" 2>"$dir/xvfb.log" </dev/null
        VIRTUAL_DISPLAY_PID=$!
        for ((i = 0; i < 100; i++)); do
            [ -s "$dir/xvfb.display" ] && break
            kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$dir/xvfb.display" ]; then
            DISPLAY=":$(head -n 1 "$dir/xvfb.display")"
            export DISPLAY
            return 0
        fi
        stop_virtual_display
    done
    cat "$dir/xvfb.log" >&2
    echo "$who: Xvfb did not start" >&2
    exit 1
}

stop_virtual_display() {
    if [ -n "$VIRTUAL_DISPLAY_PID" ]; then
        kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
        wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
        VIRTUAL_DISPLAY_PID=
    fi
}

# The group's leader: a shell that runs the command and, on SIGTERM or once the command has
# ended, sends SIGTERM to its whole group. ctest alone would end on SIGTERM and leave its tests
# running.
HELPER_GROUP_LEADER='
trap "trap \"\" TERM; kill -TERM 0; exit 143" TERM
"$@" &
command=$!
status=0
wait "$command" || status=$?
while kill -0 "$command" 2>/dev/null; do status=0; wait "$command" || status=$?; done
trap "" TERM
kill -TERM 0 2>/dev/null
exit "$status"'

run_group() {
    local status
    in_own_session bash -c "$HELPER_GROUP_LEADER" run_group "$@"
    GROUP_PID=$!
    # A trapped signal ends the wait early, with the group still running.
    while :; do
        status=0
        wait "$GROUP_PID" || status=$?
        kill -0 "$GROUP_PID" 2>/dev/null || break
    done
    GROUP_PID=
    return "$status"
}

stop_group() {
    if [ -n "$GROUP_PID" ]; then
        kill -TERM "$GROUP_PID" 2>/dev/null || true
        wait "$GROUP_PID" 2>/dev/null || true
        GROUP_PID=
    fi
}

#!/usr/bin/env bash
# Whatever ends ./run.sh (run without a display) or ./test.sh, what they started ends with them:
# each is started, ended one way while its helpers run, and then every process it had started
# (its descendants at that moment, found by their parent PIDs, never by name: other people's X
# servers run on this machine) must be gone within 5 seconds, and the script's status must be
# the one of its ending. ./run.sh is ended by timeout, SIGTERM and SIGHUP to its PID, Ctrl-C
# (SIGINT to its process group) and SIGKILL, once its first frame-rate line is out; ./test.sh,
# limited to one end-to-end test, by SIGTERM, SIGHUP, Ctrl-C and SIGKILL while that test runs.
#   scripts/ending-check.sh          builds what the two need when it is missing
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
work=$(mktemp -d)
started=
trap '[ -z "$started" ] || kill -KILL -- "-$started" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# descendants PID: "pid command" of every process PID started, directly or not, one a line.
descendants() {
    ps -e -o pid=,ppid=,comm= | awk -v root="$1" '
        { parent[$1] = $2; name[$1] = $3 }
        END {
            found[root] = 1
            do {
                more = 0
                for (p in parent)
                    if (!(p in found) && (parent[p] in found)) { found[p] = 1; more = 1 }
            } while (more)
            for (p in found) if (p != root) print p, name[p]
        }'
}

# alive PID NAME: true while PID is a running process (not a zombie) named NAME.
alive() {
    local state command
    read -r state command < <(ps -o stat=,comm= -p "$1" 2>/dev/null) || return 1
    [[ $state != Z* ]] && [ "$command" = "$2" ]
}

# start NAME COMMAND...: starts COMMAND as a job in a process group of its own, as a terminal
# starts a command (without job control a job would ignore SIGINT), its output in
# $work/NAME.out and .err; sets started to its PID.
start() {
    local name=$1
    shift
    set -m
    "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
    started=$!
    set +m
}

# wait_for TEST SECONDS: waits until TEST (a command) succeeds; fails when the started command
# ends first or it takes longer.
wait_for() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        eval "$1" && return 0
        kill -0 "$started" 2>/dev/null || fail "it ended first: $(tail -n 5 "$work"/*.err)"
        sleep 0.1
    done
    fail "no '$1' within $2 s"
}

# end_and_check NAME HOW WANTED: ends the started command HOW (timeout: waits for its timeout;
# TERM, HUP: the signal to its PID; INT: to its group; KILL: SIGKILL to its PID), then checks
# that its status is WANTED and that every process it had started is gone within 5 s.
end_and_check() {
    local name=$1 how=$2 wanted=$3 status=0 i left
    descendants "$started" >"$work/$name.tree"
    grep -q ' Xvfb$' "$work/$name.tree" || fail "$name: no Xvfb among: $(cat "$work/$name.tree")"
    case $how in
        timeout) ;;
        INT) kill -INT -- "-$started" ;;
        *) kill "-$how" "$started" ;;
    esac
    { wait "$started"; } 2>/dev/null || status=$?
    for ((i = 0; i < 50; i++)); do
        left=$(while read -r pid command; do
            if alive "$pid" "$command"; then echo "$pid $command"; fi
        done <"$work/$name.tree")
        [ -z "$left" ] && break
        sleep 0.1
    done
    started=
    [ -z "$left" ] || fail "$name: still running 5 s after it ended: $left"
    [ "$status" -eq "$wanted" ] || fail "$name: status $status, not $wanted"
    echo "ending-check: $name: status $status, all of $(grep -c . "$work/$name.tree") processes it had started gone" \
        "($(awk '{ print $2 }' "$work/$name.tree" | sort | uniq -c | awk '{ printf "%s%s %s", s, $1, $2; s = ", " }'))"
}

scripts/build-program.sh robotnav
frame_line() { grep -q 'frames/sec' "$work/$1.out"; }
cases=("timeout|124" "TERM|143" "HUP|129" "INT|130" "KILL|137")
for case in "${cases[@]}"; do
    IFS='|' read -r how wanted <<<"$case"
    name=run-$how
    if [ "$how" = timeout ]; then
        start "$name" env -u DISPLAY timeout 15 ./run.sh
    else
        start "$name" env -u DISPLAY ./run.sh
    fi
    wait_for "frame_line $name" 15
    end_and_check "$name" "$how" "$wanted"
done

# ./test.sh limited to one end-to-end test, ended while that test's own X server runs: test.sh's
# server and the test's make two.
servers() { [ "$(descendants "$started" | grep -c ' Xvfb$')" -ge 2 ]; }
for case in "TERM|143" "HUP|129" "INT|130" "KILL|137"; do
    IFS='|' read -r how wanted <<<"$case"
    name=test-$how
    start "$name" ./test.sh -R '^e2e\.startup$'
    wait_for servers 900
    end_and_check "$name" "$how" "$wanted"
done
echo "ending-check: ok"

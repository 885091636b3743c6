#!/usr/bin/env bash
# Sets up, builds and starts the simulator on the bundled map, or on the image file given, with
# the simulator's options passed on.
#   ./run.sh [OPTION...] [MAP]
#   ./run.sh [OPTION...] --occupancy MAP
#   ./run.sh --help
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    cat <<EOF
usage: ./run.sh [OPTION...] [MAP]
       ./run.sh [OPTION...] --occupancy MAP
Installs what is missing, builds the simulator (build/robotnav) and starts it on MAP, an image
file (JPEG, PNG, BMP, TGA, PSD or PNM), or on the bundled maps/sensors.jpg. The simulator reads its
map as sensors.jpg from its working folder, so MAP is copied to run/sensors.jpg first. Without
a DISPLAY it runs under a virtual X server of its own. Escape in its window ends it.
With --occupancy, MAP is an occupancy map (dark = occupied): an image, PGM and PPM included, or
a map-server YAML file naming one; build/robotnav-map converts it into run/sensors.jpg.
The simulator's options (build/robotnav --help) are passed on: --drive FILE, --controller CMD,
--every N, --timeout S, --seconds S, --record FILE, --out DIR, --speed F, --show-rays,
--start X,Y,DEG, --seed N, --robots N, --team-controller CMD, --follow, --follow-robot K.
Their files and the controllers' commands are taken from this folder.
EOF
}

# The one notice for a run without a display.
no_display_notice() {
    cat >&2 <<EOF
run.sh: there is no DISPLAY: the simulator runs under a virtual X server of its own, so its
run.sh: window cannot be seen; only its console output shows here. Stop it with Ctrl-C.
run.sh: to run with no window at all, use build/robotnav-headless (README: Run it without a window).
EOF
}

# absolute PATH: PATH taken from the folder run.sh was started in (the simulator runs in run/).
absolute() {
    case $1 in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac
}

map=$here/maps/sensors.jpg
occupancy=
given_map=
options=()
while [ $# -gt 0 ]; do
    arg=$1
    shift
    name=${arg%%=*}
    case $arg in
        -h | --help) usage; exit 0 ;;
        --occupancy) occupancy=1; continue ;;
        --show-rays | --follow) options+=("$arg"); continue ;;
        --) [ $# -eq 1 ] || { usage >&2; exit 2; }; given_map=$1; shift; continue ;;
        --drive | --record | --out | --controller | --every | --timeout | --seconds | --speed | \
            --start | --seed | --robots | --team-controller | --follow-robot | --*=*)
            if [ "$name" = "$arg" ]; then
                [ $# -gt 0 ] || { echo "run.sh: $arg needs a value" >&2; usage >&2; exit 2; }
                value=$1
                shift
            else
                value=${arg#*=}
            fi
            case $name in
                --drive | --record | --out) value=$(absolute "$value") ;;
                --controller | --team-controller) value="cd $(printf '%q' "$PWD") && $value" ;;
                --every | --timeout | --seconds | --speed | --start | --seed | --robots | \
                    --follow-robot) ;;
                *) echo "run.sh: unknown option: $name" >&2; usage >&2; exit 2 ;;
            esac
            options+=("$name" "$value")
            continue
            ;;
        -*) echo "run.sh: unknown option: $arg" >&2; usage >&2; exit 2 ;;
    esac
    [ -z "$given_map" ] || { usage >&2; exit 2; }
    given_map=$arg
done
if [ -n "$occupancy" ] && [ -z "$given_map" ]; then usage >&2; exit 2; fi
[ -z "$given_map" ] || map=$given_map
if [ ! -e "$map" ] && [ ! -L "$map" ]; then
    echo "run.sh: no such map file: $map" >&2
    exit 2
fi
[ -f "$map" ] || { echo "run.sh: not a file: $map" >&2; exit 2; }
[ -r "$map" ] || { echo "run.sh: cannot read the map file: $map" >&2; exit 2; }
map=$(realpath -- "$map")

programs=(robotnav)
[ -z "$occupancy" ] || programs+=(robotnav-map)
"$here/scripts/build-program.sh" "${programs[@]}"

# The simulator reads "sensors.jpg" from its working directory.
mkdir -p "$here/run"
if [ -n "$occupancy" ]; then
    "$here/build/robotnav-map" "$map" "$here/run/sensors.jpg" >&2
else
    cp -- "$map" "$here/run/sensors.jpg"
fi
cd "$here/run"

source "$here/scripts/helper-processes.sh"
work=$(mktemp -d)
trap 'stop_virtual_display; rm -rf "$work"' EXIT
end_on_signals
if [ -z "${DISPLAY:-}" ]; then
    no_display_notice
    # In a session of its own, so that Ctrl-C reaches only the simulator, which ends first: an X
    # server gone before its client would have the client complain on the way out.
    start_virtual_display "$work" run.sh
fi

# Its standard error is shown as it comes and kept, to tell a map it could not load. The shell's
# own report of a program ended by a signal ("Aborted") is left out: the program's message says it.
exec 4> >(trap '' INT TERM HUP && exec tee "$work/stderr" >&2)
tee=$!
(trap - INT QUIT && ulimit -c 0 && exec "${OWNED[@]}" "$here/build/robotnav" ${options[@]+"${options[@]}"} 2>&4 4>&-) 2>/dev/null &
program=$!
exec 4>&-
# Ctrl-C ends the simulator (it shares this terminal's signals); SIGTERM and SIGHUP sent to this
# script alone are passed on to it. Either way the script waits for it to end, then ends as a
# command ended by that signal does (130, 143, 129). Should the script die outright, the
# simulator gets SIGTERM from the kernel (OWNED).
ended_by=
trap 'ended_by=130' INT
trap 'ended_by=143; kill -TERM "$program" 2>/dev/null || true' TERM
trap 'ended_by=129; kill -TERM "$program" 2>/dev/null || true' HUP
# A trapped signal ends the wait early, with the simulator still running.
while :; do
    status=0
    wait "$program" 2>/dev/null || status=$?
    kill -0 "$program" 2>/dev/null || break
done
wait "$tee" 2>/dev/null || true
[ -z "$ended_by" ] || exit "$ended_by"
if [ "$status" -ne 0 ] && grep -q "^Can't load sensor image file" "$work/stderr"; then
    echo "run.sh: the map $map (copied as run/sensors.jpg) could not be loaded" >&2
fi
exit "$status"

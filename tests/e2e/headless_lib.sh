# Shared steps of the windowless runner's end-to-end tests: a scratch folder, small generated
# maps, running robotnav-headless as a user does and reading its outputs back with independent
# tools (ImageMagick for the pictures, Python's json module for the summary, awk for the track).
# Each script sources this file; ROBOTNAV_HEADLESS is the program, ROBOTNAV_SOURCE the project.
# E2E_KEEP=1 keeps the scratch folder.
set -euo pipefail

: "${ROBOTNAV_HEADLESS:?path of the robotnav-headless program}"
: "${ROBOTNAV_SOURCE:?path of the project}"

H_DIR=$(mktemp -d)
trap 'h_cleanup' EXIT
trap 'exit 143' TERM INT HUP

h_cleanup() {
    if [ -n "${E2E_KEEP:-}" ]; then
        echo "kept: $H_DIR" >&2
    else
        rm -rf "$H_DIR"
    fi
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() {
    echo "-- $*" >&2
}

# make_map FILE ARGUMENTS...: an image made with ImageMagick's convert from the arguments.
make_map() {
    local file=$1
    shift
    convert "$@" "$file"
}

# run_headless NAME ARGUMENTS...: runs robotnav-headless with the arguments, its standard output
# and error in $H_DIR/NAME.stdout and .stderr, and sets STATUS to its exit status.
run_headless() {
    local name=$1
    shift
    STATUS=0
    "$ROBOTNAV_HEADLESS" "$@" >"$H_DIR/$name.stdout" 2>"$H_DIR/$name.stderr" || STATUS=$?
}

# summary_value DIR KEY: a member of DIR/summary.json, read with Python's json module.
summary_value() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' \
        "$1/summary.json" "$2"
}

# picture_size FILE: "WIDTH HEIGHT" of an image.
picture_size() {
    identify -format '%w %h' "$1"
}

# check_track DIR STEPS: track.csv in DIR has the header and STEPS well-formed rows, one a step
# in order, each with the time at the step's end and a collided of 0 or 1.
check_track() {
    local problem
    problem=$(awk -F, -v steps="$2" '
        function bad(what) { print what; wrong = 1; exit }
        NR == 1 {
            if ($0 != "step,time,left_x,left_y,right_x,right_y,left_speed,right_speed,collided")
                bad("header: " $0)
            next
        }
        {
            n = NR - 2
            if (NF != 9) bad("row " n ": " NF " fields")
            if ($1 != n) bad("row " n ": step " $1)
            if ($2 != sprintf("%d.%02d", int((n + 1) / 100), (n + 1) % 100)) bad("row " n ": time " $2)
            for (i = 3; i <= 8; i++)
                if ($i !~ /^-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?$/) bad("row " n ": field " i " is " $i)
            if ($9 != 0 && $9 != 1) bad("row " n ": collided " $9)
        }
        END { if (!wrong && NR - 1 != steps) print NR - 1 " rows, not " steps }' "$1/track.csv")
    [ -z "$problem" ] || fail "$1/track.csv: $problem"
}

# check_outputs DIR WIDTH HEIGHT STEPS: every output is there and whole: both pictures of the
# map's size, the track with STEPS rows, the summary with the same count.
check_outputs() {
    local dir=$1 width=$2 height=$3 steps=$4 file
    for file in learnt.png overlay.png track.csv summary.json; do
        [ -s "$dir/$file" ] || fail "$dir/$file is missing"
    done
    [ "$(picture_size "$dir/learnt.png")" = "$width $height" ] ||
        fail "learnt.png is $(picture_size "$dir/learnt.png"), the map $width $height"
    [ "$(picture_size "$dir/overlay.png")" = "$width $height" ] ||
        fail "overlay.png is $(picture_size "$dir/overlay.png"), the map $width $height"
    [ "$(identify -format '%[channels]' "$dir/learnt.png")" = gray ] ||
        fail "learnt.png is not grey: $(identify -format '%[channels]' "$dir/learnt.png")"
    check_track "$dir" "$steps"
    [ "$(summary_value "$dir" steps)" = "$steps" ] ||
        fail "summary.json says $(summary_value "$dir" steps) steps, not $steps"
}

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

# wait_for WHAT COMMAND...: waits until COMMAND succeeds, looking every 0.05 s. Tests wait for
# what they need, never for a fixed time; the bound (E2E_WAIT seconds, default 120) is far
# beyond what a loaded machine takes, and is met only when WHAT never comes.
wait_for() {
    local what=$1 deadline=$((SECONDS + ${E2E_WAIT:-120}))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "waited ${E2E_WAIT:-120} s for $what"
        sleep 0.05
    done
}

# lines_at_least N FILE: whether FILE exists and holds at least N lines.
lines_at_least() {
    [ -e "$2" ] && [ "$(wc -l <"$2")" -ge "$1" ]
}

# cpu_ticks_at_least N PID: whether process PID has run for N clock ticks (user and system).
cpu_ticks_at_least() {
    local stat
    stat=$(cat "/proc/$2/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    [ $((fields[11] + fields[12])) -ge "$1" ]
}

# gone PID: whether process PID has ended (and been reaped, or is a zombie).
gone() {
    ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]
}

# make_map FILE ARGUMENTS...: an image made with ImageMagick's convert from the arguments.
make_map() {
    local file=$1
    shift
    convert "$@" "$file"
}

# run_headless NAME ARGUMENTS...: runs robotnav-headless with the arguments, its standard output
# and error in $H_DIR/NAME.stdout and .stderr, and sets STATUS to its exit status. run_sweep
# does the same with robotnav-sweep ($ROBOTNAV_SWEEP).
run_program() {
    local program=$1 name=$2
    shift 2
    STATUS=0
    "$program" "$@" >"$H_DIR/$name.stdout" 2>"$H_DIR/$name.stderr" || STATUS=$?
}
run_headless() { run_program "$ROBOTNAV_HEADLESS" "$@"; }
run_sweep() { run_program "$ROBOTNAV_SWEEP" "$@"; }

# check_plot DIR LEGEND...: DIR/coverage.png is the plot's picture and DIR/coverage.svg the same
# plot as XML whose texts hold each LEGEND, with no temporary left beside them.
check_plot() {
    local folder=$1
    shift
    [ "$(identify -format '%m %w %h' "$folder/coverage.png")" = "PNG 900 600" ] ||
        fail "$folder/coverage.png is not the plot"
    python3 - "$folder/coverage.svg" "$@" <<'PY' || fail "$folder/coverage.svg is not the plot"
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
assert root.tag.endswith("svg"), root.tag
text = " ".join(t.text or "" for t in root.iter() if t.tag.endswith("text"))
for legend in sys.argv[2:]:
    assert legend in text, (legend, text)
PY
    ! ls "$folder" | grep -q '\.part$' || fail "temporaries left in $folder: $(ls "$folder")"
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

# check_coverage DIR STEPS: coverage.csv in DIR has the header, a row at the end of each whole
# second of STEPS steps and one at the end unless that is a whole second too, each with the
# counts of its marks and two shares from 0 to 1, neither of them ever falling; its last row counts
# what summary.json counts.
check_coverage() {
    local problem
    problem=$(awk -F, -v steps="$2" '
        function bad(what) { print what; wrong = 1; exit }
        function timeOf(s) { return sprintf("%d.%02d", int(s / 100), s % 100) }
        NR == 1 {
            if ($0 != "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share,path_length")
                bad("header: " $0)
            next
        }
        {
            n = NR - 1
            final = $0
            expected = n * 100 <= steps ? timeOf(n * 100) : timeOf(steps)
            if (NF != 7) bad("row " n ": " NF " fields")
            if ($1 != expected) bad("row " n ": time " $1 ", not " expected)
            for (i = 2; i <= 4; i++) if ($i !~ /^[0-9]+$/) bad("row " n ": field " i " is " $i)
            for (i = 5; i <= 6; i++)
                if ($i !~ /^[01]\.[0-9][0-9][0-9][0-9][0-9][0-9]$/ || $i > 1) bad("row " n ": field " i " is " $i)
            if ($7 !~ /^[0-9]+\.[0-9][0-9][0-9][0-9][0-9][0-9]$/) bad("row " n ": path length " $7)
            # Marks only rise: what is marked at all, the obstacles, the shares seen and the path
            # length never fall.
            $8 = $2 + $3 + $4
            for (i = 4; i <= 8; i++) {
                if (n > 1 && $i + 0 < last[i]) bad("row " n ": field " i " fell to " $i)
                last[i] = $i + 0
            }
        }
        END {
            if (wrong) exit
            rows = int(steps / 100) + (steps % 100 != 0 || steps == 0)
            if (NR - 1 != rows) { print NR - 1 " rows, not " rows; exit }
            print "last " final
        }' "$1/coverage.csv")
    case $problem in
    "last "*) ;;
    *) fail "$1/coverage.csv: $problem" ;;
    esac
    local summary
    summary=$(python3 -c 'import json, sys
s = json.load(open(sys.argv[1]))
print("last %.2f,%d,%d,%d,%.6f,%.6f,%.6f" % (s["sim_seconds"], s["cells_free"], s["cells_track"],
      s["cells_obstacle"], s["free_seen_share"], s["reachable_seen_share"], s["path_length"]))' \
        "$1/summary.json")
    [ "$problem" = "$summary" ] ||
        fail "$1/coverage.csv ends with ${problem#last }, summary.json says ${summary#last }"
    # The path length is the axle midpoint's, step by step from the start, as track.csv has it.
    python3 - "$1" <<'PY' || fail "$1: path_length is not the track's"
import csv, json, math, os, sys
folder = sys.argv[1]
summary = json.load(open(os.path.join(folder, "summary.json")))
x, y = summary["start"][0], summary["start"][1]
length = 0.0
for row in csv.DictReader(open(os.path.join(folder, "track.csv"))):
    mx = (float(row["left_x"]) + float(row["right_x"])) / 2
    my = (float(row["left_y"]) + float(row["right_y"])) / 2
    length += math.hypot(mx - x, my - y)
    x, y = mx, my
assert abs(length - summary["path_length"]) < 1e-4 * (1 + length), (length, summary["path_length"])
PY
}

# check_outputs DIR WIDTH HEIGHT STEPS: every output is there and whole: both pictures of the
# map's size, the track with STEPS rows, the coverage rows of STEPS steps, the summary with the
# same count.
check_outputs() {
    local dir=$1 width=$2 height=$3 steps=$4 file
    for file in learnt.png overlay.png track.csv coverage.csv summary.json; do
        [ -s "$dir/$file" ] || fail "$dir/$file is missing"
    done
    [ "$(picture_size "$dir/learnt.png")" = "$width $height" ] ||
        fail "learnt.png is $(picture_size "$dir/learnt.png"), the map $width $height"
    [ "$(picture_size "$dir/overlay.png")" = "$width $height" ] ||
        fail "overlay.png is $(picture_size "$dir/overlay.png"), the map $width $height"
    [ "$(identify -format '%[channels]' "$dir/learnt.png")" = gray ] ||
        fail "learnt.png is not grey: $(identify -format '%[channels]' "$dir/learnt.png")"
    check_track "$dir" "$steps"
    check_coverage "$dir" "$steps"
    [ "$(summary_value "$dir" steps)" = "$steps" ] ||
        fail "summary.json says $(summary_value "$dir" steps) steps, not $steps"
}

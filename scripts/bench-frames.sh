#!/usr/bin/env bash
# Measures whole frames: the simulator against the reference frame program, which makes only the
# GL calls a frame has to make (bench/reference_frame.cpp), on maps of several sizes, under one
# virtual X server started here. The two run in turn (simulator, reference, simulator, ...), a few
# seconds each, so that a change in the machine's load touches both alike. From each run it takes
# the program's own "ms/frame" reports, leaving out those of its first second, and its peak
# resident set size. Then it splits a frame into its stages (bench/frame_stages.cpp: composition,
# upload, mipmaps, drawing, swap, each closed by glFinish and timed apart) on the same maps. It
# writes tables and a plot into build-bench/results/ (frames.md, frames.png, and the numbers
# behind them in frames.tsv); with --record they also become the committed ones, in bench/results/.
# Then, on the bundled map, it runs the simulator plain, with --controller (bench/steady_controller.c,
# a C controller that only answers) and with --show-rays in turn, and writes their frame times and
# ratios to plain into frames-options.md.
#   scripts/bench-frames.sh [--record] [EDGE...]   map edges in pixels, default 256 600 1024 2048
# Environment:
#   PAIRS          runs of each program per map (default 5)
#   SECONDS_EACH   length of one run in seconds (default 4)
#   DISPLAY_NUMBER X display number for the virtual server (default: a free one)
#   ROBOTNAV       the simulator (default build/robotnav, built when missing, by scripts/build-program.sh)
#   REFERENCE      the reference program (default build-bench/reference_frame, built here)
#   STAGE_FRAMES   frames the stage split times per map (default 100)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

pairs=${PAIRS:-5}
seconds=${SECONDS_EACH:-4}
record=
[ "${1:-}" != --record ] || { record=1; shift; }
edges=("$@")
[ ${#edges[@]} -gt 0 ] || edges=(256 600 1024 2048)
robotnav=${ROBOTNAV:-$here/build/robotnav}
reference=${REFERENCE:-$here/build-bench/reference_frame}
stages=$here/build-bench/frame_stages
stage_frames=${STAGE_FRAMES:-100}
title='Robot Navigation Planning'
results=$here/build-bench/results

scripts/setup.sh bench
if [ -z "${ROBOTNAV:-}" ] && [ ! -x "$robotnav" ]; then
    scripts/build-program.sh
fi
targets=(frame_stages steady_controller)
[ -n "${REFERENCE:-}" ] || targets+=(reference_frame)
cmake --preset bench >/dev/null
cmake --build --preset bench --target "${targets[@]}" -j "$(nproc)" >/dev/null
[ -x "$robotnav" ] || { echo "bench-frames: no simulator at $robotnav" >&2; exit 1; }
[ -x "$reference" ] || { echo "bench-frames: no reference program at $reference" >&2; exit 1; }

source scripts/helper-processes.sh
work=$(mktemp -d)
trap 'stop_virtual_display; rm -rf "$work"' EXIT
end_on_signals
start_virtual_display "$work" bench-frames "${DISPLAY_NUMBER:-}"

# Prefixes every line with the time it arrived, in seconds.
stamp() {
    local line
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done
}

# The pid of the program that /usr/bin/time (pid $1) runs.
child_of() { pgrep -P "$1" | head -n 1; }

# run KIND EDGE N: one run of the simulator or the reference on a map of EDGE x EDGE pixels.
# Leaves $work/KIND-EDGE-N.out (stamped output) and .time (the resource report).
run() {
    local kind=$1 edge=$2 n=$3
    local log=$work/$kind-$edge-$n dir=$work/run-$kind-$edge-$n
    local command=()
    mkdir -p "$dir"
    if [[ "$kind" = robotnav* ]]; then
        if [ "$edge" = bundled ]; then cp maps/sensors.jpg "$dir/sensors.jpg"; else cp "$work/maps/$edge.jpg" "$dir/sensors.jpg"; fi
        command=("$robotnav")
        case $kind in
            robotnav-controller) command+=(--controller "$here/build-bench/steady_controller") ;;
            robotnav-rays) command+=(--show-rays) ;;
        esac
    else
        command=("$reference" "$edge" "$edge" "$seconds")
    fi
    (
        echo "$BASHPID" >"$log.pid"
        cd "$dir"
        exec /usr/bin/time -v -o "$log.time" "${command[@]}" 2>"$log.err"
    ) | stamp >"$log.out" &
    local pipeline=$!
    for _ in $(seq 50); do [ -s "$log.pid" ] && break; sleep 0.1; done
    local timer
    timer=$(cat "$log.pid")

    if [[ "$kind" = robotnav* ]]; then
        local window=
        for _ in $(seq 200); do
            window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
            [ -n "$window" ] && break
            kill -0 "$timer" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$window" ] || echo "bench-frames: no simulator window ($kind $edge #$n)" >&2
        sleep "$seconds"
        if [ -n "$window" ]; then
            # Held until the program has seen it: a frame may take longer than a key stroke.
            xdotool windowfocus --sync "$window" 2>/dev/null || true
            xdotool keydown Escape
            for _ in $(seq 100); do kill -0 "$timer" 2>/dev/null || break; sleep 0.1; done
            xdotool keyup Escape
        fi
    else
        for _ in $(seq $(((seconds + 30) * 10))); do
            kill -0 "$timer" 2>/dev/null || break
            sleep 0.1
        done
    fi
    if kill -0 "$timer" 2>/dev/null; then
        # Its standard output is line-buffered: every report line written so far is out.
        echo "bench-frames: ending $kind ($edge #$n) with SIGTERM" >&2
        local program
        program=$(child_of "$timer") || true
        [ -n "$program" ] && kill -TERM "$program" 2>/dev/null || true
    fi
    wait "$pipeline" || true
}

# The ms/frame values of a stamped run, without those that arrived in the first second after
# its first report.
kept_reports() {
    awk '/ frames\/sec, .* ms\/frame$/ {
             if (first == "") first = $1
             if ($1 >= first + 1.0) print $(NF - 1)
         }' "$1"
}

mean() { awk '{ s += $1 } END { if (NR == 0) print "nan"; else printf "%.2f\n", s / NR }'; }

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_rss_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# How the run ended, as /usr/bin/time saw it: "0" for a clean exit (Escape, or the time limit).
ending() {
    awk -F': ' '/Exit status/ { s = $2 } /Command terminated by signal/ { s = "signal " $0 }
                END { print (s == "" ? "unknown" : s) }' "$1"
}

mkdir -p "$work/maps"
for edge in "${edges[@]}"; do scripts/make-map.sh "$work/maps/$edge.jpg" "$edge" >/dev/null; done

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
for edge in "${edges[@]}"; do
    for n in $(seq "$pairs"); do
        echo "map $edge x $edge, pair $n of $pairs" >&2
        run robotnav "$edge" "$n"
        run reference "$edge" "$n"
    done
done

for edge in "${edges[@]}"; do
    echo "map $edge x $edge, frame stages" >&2
    "$stages" "$edge" "$edge" "$stage_frames" >"$work/stages-$edge.txt" 2>"$work/stages-$edge.err" ||
        echo "bench-frames: frame_stages failed on $edge: $(cat "$work/stages-$edge.err")" >&2
done

option_kinds=(robotnav-plain robotnav-controller robotnav-rays)
for n in $(seq "$pairs"); do
    echo "bundled map, options, round $n of $pairs" >&2
    for kind in "${option_kinds[@]}"; do run "$kind" bundled "$n"; done
done

renderer=$(sed -n 's/^GL renderer: //p' "$work"/reference-*.err 2>/dev/null | head -n 1)
machine="Machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //')"

# One line per map: edge, pixels, then for the simulator and the reference each: median ms/frame
# of all kept reports, lowest and highest median of one run, median peak RSS in MiB, kept
# reports, mean ms/frame of all kept reports.
tsv=$work/frames.tsv
echo -e "# edge\tpixels\tsim_ms\tsim_run_lo\tsim_run_hi\tsim_rss_mib\tsim_reports\tsim_mean\tref_ms\tref_run_lo\tref_run_hi\tref_rss_mib\tref_reports\tref_mean" >"$tsv"
unclean=0
for edge in "${edges[@]}"; do
    row=("$edge" $((edge * edge)))
    for kind in robotnav reference; do
        all=$work/$kind-$edge.all
        runs=$work/$kind-$edge.runs
        rss=$work/$kind-$edge.rss
        : >"$all"
        : >"$runs"
        : >"$rss"
        for n in $(seq "$pairs"); do
            kept_reports "$work/$kind-$edge-$n.out" >"$work/kept"
            cat "$work/kept" >>"$all"
            [ -s "$work/kept" ] && median <"$work/kept" >>"$runs"
            peak_rss_kb "$work/$kind-$edge-$n.time" >>"$rss"
            status=$(ending "$work/$kind-$edge-$n.time")
            if [ "$status" != 0 ]; then
                echo "bench-frames: $kind on $edge (run $n) ended with: $status" >&2
                unclean=$((unclean + 1))
            fi
        done
        row+=("$(median <"$all")" "$(sort -g "$runs" | head -n 1)" "$(sort -g "$runs" | tail -n 1)"
              "$(median <"$rss" | awk '{ printf "%.1f", $1 / 1024 }')" "$(wc -l <"$all")"
              "$(mean <"$all")")
    done
    (IFS=$'\t'; echo "${row[*]}") >>"$tsv"
done

mkdir -p "$results"
cp "$tsv" "$results/frames.tsv"
{
    echo "$machine; GL renderer: ${renderer:-unknown}; Xvfb 1280x1024x24, window 1000 x 700;"
    echo "load average $load_before before, $(cut -d ' ' -f 1-3 /proc/loadavg) after"
    echo
    echo "$pairs runs of each program per map, $seconds s each, in turn (simulator, reference, ...);"
    echo "the reports of each run's first second are left out. ms/frame is the median of all kept"
    echo "reports, the range that of the runs' own medians; peak RSS is the median of the runs'."
    echo "The programs time a frame on GLUT's millisecond clock, so single reports are whole"
    echo "milliseconds; the means of the kept reports resolve finer."
    [ "$unclean" -eq 0 ] || echo "$unclean runs did not end cleanly (see the script's messages)."
    echo
    echo "| map (px) | pixels | simulator ms/frame | range | mean | reference ms/frame | range | mean | simulator - reference (ms, means) | simulator / reference (means) | simulator peak RSS (MiB) | reference peak RSS (MiB) | reports kept (sim / ref) |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    awk -F'\t' '!/^#/ {
        printf "| %d | %d | %.2f | %.2f-%.2f | %.2f | %.2f | %.2f-%.2f | %.2f | %.2f | %.2f | %s | %s | %d / %d |\n",
            $1, $2, $3, $4, $5, $8, $9, $10, $11, $14, $8 - $14, ($14 > 0 ? $8 / $14 : 0),
            $6, $12, $7, $13
    }' "$tsv"
    echo
    echo "Stages of a frame (frame_stages, $stage_frames frames per map after 10 unmeasured):"
    echo "each stage closed by glFinish, so none overlaps the next; median ms (mean ms)."
    echo
    echo "| map (px) | compose | upload | mipmap | draw | swap | whole frame |"
    echo "|---:|---:|---:|---:|---:|---:|---:|"
    for edge in "${edges[@]}"; do
        awk -v edge="$edge" '
            NF == 3 && $1 ~ /^(compose|upload|mipmap|draw|swap|frame)$/ {
                cell[$1] = sprintf("%.2f (%.2f)", $2, $3)
            }
            END {
                printf "| %d | %s | %s | %s | %s | %s | %s |\n", edge, cell["compose"],
                    cell["upload"], cell["mipmap"], cell["draw"], cell["swap"], cell["frame"]
            }' "$work/stages-$edge.txt"
    done
} >"$results/frames.md"

# The options' table: per kind the median and mean of all kept reports and the mean's ratio to plain.
{
    echo "$machine; GL renderer: ${renderer:-unknown}; the bundled map (600 x 600), window 1000 x 700;"
    echo "$pairs rounds of plain, --controller (bench/steady_controller.c, every step) and --show-rays"
    echo "in turn, $seconds s each; the reports of each run's first second left out."
    echo
    echo "| robotnav | ms/frame (median) | mean | mean / plain's | reports kept |"
    echo "|---|---:|---:|---:|---:|"
    plain_mean=
    for kind in "${option_kinds[@]}"; do
        all=$work/$kind-bundled.all
        : >"$all"
        for n in $(seq "$pairs"); do kept_reports "$work/$kind-bundled-$n.out" >>"$all"; done
        m=$(mean <"$all")
        [ -n "$plain_mean" ] || plain_mean=$m
        printf '| %s | %.2f | %.2f | %.2f | %d |\n' "${kind#robotnav-}" "$(median <"$all")" "$m" \
            "$(awk -v a="$m" -v b="$plain_mean" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$(wc -l <"$all")"
    done
} >"$results/frames-options.md"

gnuplot <<PLOT
set terminal pngcairo size 900,600 font ",11"
set output "$results/frames.png"
set title "Frame time against map size ($(nproc) cores, ${renderer:-unknown GL})" noenhanced
set xlabel "map pixels"
set ylabel "ms/frame (median; bars: range of the runs' medians)"
set logscale xy
set grid
set offsets graph 0.05, graph 0.05, 0, 0
set key top left
plot "$tsv" using 2:3:4:5 with yerrorlines lw 2 pt 7 title "simulator (robotnav), median", \
     "$tsv" using 2:9:10:11 with yerrorlines lw 2 pt 5 title "reference frame (GL work only), median", \
     "$tsv" using 2:8 with linespoints dt 2 pt 6 title "simulator, mean", \
     "$tsv" using 2:14 with linespoints dt 2 pt 4 title "reference, mean"
PLOT

cat "$results/frames.md" "$results/frames-options.md"
echo "plot: $results/frames.png"
if [ -n "$record" ]; then
    cp "$results/frames.md" "$results/frames.png" "$results/frames.tsv" \
        "$results/frames-options.md" bench/results/
    echo "recorded: bench/results/frames.md, frames.png, frames.tsv, frames-options.md"
else
    echo "(--record also writes them to bench/results/)"
fi

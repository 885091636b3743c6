#!/usr/bin/env bash
# Soak run: the real robotnav under a private Xvfb, driven for MINUTES by a bounded random stream
# of real X key and mouse events (xdotool), then ended with Escape. Checks that
#   - it exits with status 0 and writes nothing on stderr;
#   - frame-rate lines keep coming: no 5-second stretch of the run without one;
#   - stdout holds the 60-line map picture and after it only whole lines, each a frame-rate line
#     or exactly "COLLISION DETECTED!";
#   - its resident memory (VmRSS, sampled every 2 s) grows by less than 1 MB after warm-up: the
#     first minute, or the first 20% of a run shorter than a minute and a half.
# It prints a summary and exits non-zero when a check fails.
#
#   scripts/soak.sh MINUTES        MINUTES may be fractional (0.5 is 30 seconds)
# Environment:
#   ROBOTNAV   the program (default build/robotnav, built when missing, by scripts/build-program.sh)
#   MAP        the map it runs on (default maps/sensors.jpg)
#   SOAK_SEED  seed of the event stream (default: a fresh one); the summary prints it, and the
#              same seed sends the same sequence of events again
#   SOAK_CPU   the one CPU that the run (X server, program, events) is held to, by taskset
#              (default: the last CPU this process may use; "none" for no limit)
#   SOAK_MALLOC "fixed" (default) runs the program with glibc's mmap threshold held at 128 KiB
#              (see below); "default" leaves the allocator as it is
#   ROBOTNAV_PRELOAD  libraries to preload into the program (a sanitized build's runtime); its
#              allocator keeps freed memory back for a while, so the memory check is left out
#   E2E_KEEP=1 keeps the scratch folder (outputs, RSS samples) and prints where it is
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: $0 MINUTES" >&2
    exit 2
}
[ $# -eq 1 ] || usage
[[ "$1" =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || usage
MINUTES=$1
case ${SOAK_MALLOC:-fixed} in fixed | default) ;; *) usage ;; esac
# Whole run length in centiseconds, the unit of every time below (/proc/uptime's resolution).
RUN_CS=$(awk -v m="$MINUTES" 'BEGIN { printf "%d", m * 6000 + 0.5 }')
[ "$RUN_CS" -ge 500 ] || { echo "soak: a run needs at least 5 seconds" >&2; exit 2; }

# Without a program named, the one the other commands build, built here when it is missing.
if [ -z "${SOAK_PINNED:-}" ] && [ -z "${ROBOTNAV:-}" ]; then
    "$here/scripts/setup.sh" soak
    [ -x "$here/build/robotnav" ] || "$here/scripts/build-program.sh"
fi

# Frames run back to back and the GL rasteriser spreads over every core it may use: the whole run
# is held to one CPU, so that a long soak takes one core of the machine and no more.
if [ -z "${SOAK_PINNED:-}" ] && [ "${SOAK_CPU:-}" != none ]; then
    cpu=${SOAK_CPU:-$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')}
    SOAK_PINNED=$cpu exec taskset -c "$cpu" bash "$0" "$@"
fi

ROBOTNAV=${ROBOTNAV:-$here/build/robotnav}
[[ "$ROBOTNAV" = /* ]] || ROBOTNAV=$PWD/$ROBOTNAV
export ROBOTNAV
export ROBOTNAV_SOURCE=${ROBOTNAV_SOURCE:-$here}
MAP=${MAP:-$here/maps/sensors.jpg}
[[ "$MAP" = /* ]] || MAP=$PWD/$MAP
[ -x "$ROBOTNAV" ] || { echo "soak: no program at $ROBOTNAV" >&2; exit 2; }
[ -r "$MAP" ] || { echo "soak: no map at $MAP" >&2; exit 2; }

# The private X server, the scratch folder $E2E_DIR, fail, wait_window, focus_window, wait_exit.
source "$here/tests/e2e/lib.sh"

SEED=${SOAK_SEED:-$RANDOM}
[[ "$SEED" =~ ^[0-9]+$ ]] || fail "SOAK_SEED is a number"
echo "soak: seed $SEED, $MINUTES min, program $ROBOTNAV, map $MAP, CPU ${SOAK_PINNED:-any}, malloc ${SOAK_MALLOC:-fixed}"
RANDOM=$SEED

export REPORT_LINE='^([0-9]+\.[0-9]|inf) frames/sec, [0-9]+\.[0-9]{2} ms/frame$'
STAMPED=$E2E_DIR/stdout.stamped
RSS_LOG=$E2E_DIR/rss
FIFO=$E2E_DIR/stdout.fifo
STAMP_PID=

# Keys held now (drive keys and space), the drag's button while one is under way.
declare -A HELD=()
FLY_KEY=
DRAG_BUTTON=
EVENTS=0
EVENT_FAILURES=0

release_all() {
    local key
    for key in "${!HELD[@]}"; do xdotool keyup "$key" 2>/dev/null || true; done
    HELD=()
    [ -z "$FLY_KEY" ] || xdotool keyup "$FLY_KEY" 2>/dev/null || true
    FLY_KEY=
    [ -z "$DRAG_BUTTON" ] || xdotool mouseup "$DRAG_BUTTON" 2>/dev/null || true
    DRAG_BUTTON=
}

soak_cleanup() {
    release_all
    e2e_cleanup
    if [ -n "$STAMP_PID" ]; then
        kill "$STAMP_PID" 2>/dev/null || true
        wait "$STAMP_PID" 2>/dev/null || true
    fi
}
trap soak_cleanup EXIT

# now: sets NOW to the monotonic clock (time since boot) in centiseconds, with no fork.
now() {
    local up _
    read -r up _ </proc/uptime
    NOW=$((10#${up/./}))
}

# stamp_lines: copies robotnav's stdout line by line to $E2E_DIR/stdout (where the shared
# helpers count reports) and to $STAMPED with the time each line came in ("CS LINE"). A last
# line without its newline is marked "CS PARTIAL LINE".
stamp_lines() {
    local line up _
    while IFS= read -r line; do
        read -r up _ </proc/uptime
        printf '%s\n' "$line" >&3
        printf '%s %s\n' "$((10#${up/./}))" "$line" >&4
    done
    if [ -n "$line" ]; then
        read -r up _ </proc/uptime
        printf '%s' "$line" >&3
        printf '%s PARTIAL %s\n' "$((10#${up/./}))" "$line" >&4
    fi
}

# program_state: sets STATE to robotnav's process state letter (R, S, Z, ...), or "gone".
program_state() {
    local pid comm state
    STATE=gone
    [ -n "$ROBOTNAV_PID" ] && [ -r "/proc/$ROBOTNAV_PID/stat" ] || return 0
    read -r pid comm state _ <"/proc/$ROBOTNAV_PID/stat" 2>/dev/null || return 0
    STATE=$state
}

# sample_rss: appends "CS KB" of robotnav's VmRSS to $RSS_LOG.
sample_rss() {
    local key value _
    [ -r "/proc/$ROBOTNAV_PID/status" ] || return 0
    while read -r key value _; do
        if [ "$key" = VmRSS: ]; then
            now
            echo "$NOW $value" >>"$RSS_LOG"
            return 0
        fi
    done <"/proc/$ROBOTNAV_PID/status"
}

# ev ARGS...: one X event (or a few, for one xdotool run) sent with xdotool.
ev() {
    EVENTS=$((EVENTS + 1))
    xdotool "$@" >/dev/null 2>&1 || EVENT_FAILURES=$((EVENT_FAILURES + 1))
}

# --- Start ---------------------------------------------------------------------------------
RUN_DIR=$E2E_DIR/run
mkdir -p "$RUN_DIR"
cp -- "$MAP" "$RUN_DIR/sensors.jpg"
: >"$E2E_DIR/stdout"
: >"$STAMPED"
: >"$RSS_LOG"
mkfifo "$FIFO"
stamp_lines <"$FIFO" 3>>"$E2E_DIR/stdout" 4>>"$STAMPED" &
STAMP_PID=$!
# The GL rasteriser allocates and frees blocks of 0.5 to 1 MB as it draws. glibc raises its mmap
# threshold to the size of each large block freed, after which such blocks come from the heap,
# whose top then creeps up in steps of about 1 MB for a minute or more before it settles, and
# sinks again when trimmed: in RSS that looks like a leak, or hides one. With the threshold held,
# each large block is a mapping of its own and RSS follows the memory in use; a leak of small or
# large blocks still shows.
tunables=${GLIBC_TUNABLES:-}
case ${SOAK_MALLOC:-fixed} in
    fixed) tunables=${tunables:+$tunables:}glibc.malloc.mmap_threshold=131072 ;;
    default) ;;
esac
(cd "$RUN_DIR" && ulimit -c 0 && export GLIBC_TUNABLES=$tunables &&
    exec env ${ROBOTNAV_PRELOAD:+"LD_PRELOAD=$ROBOTNAV_PRELOAD"} "$ROBOTNAV" >"$FIFO" 2>"$E2E_DIR/stderr") &
ROBOTNAV_PID=$!
wait_window
wait_reports 1
focus_window
now
START=$NOW
END=$((START + RUN_CS))
if [ "$RUN_CS" -ge 9000 ]; then
    WARMUP=6000
    WARMUP_TEXT="the first minute"
else
    WARMUP=$((RUN_CS / 5))
    WARMUP_TEXT="the first 20% of the run ($((WARMUP / 100)).$(printf '%02d' $((WARMUP % 100))) s; the run is shorter than 1.5 min)"
fi
sample_rss
NEXT_SAMPLE=$((START + 200))

# --- Random events, at most one action every 0.1 s ------------------------------------------
# Drive keys and space are pressed and released at random, and stay held across other actions.
# A flight holds w, s, a or d for some ticks, then its opposite for as many ticks, so that the
# camera comes back near where it was instead of flying off for ever; no drag turns the camera
# during a flight. A drag presses a button at a random point of the window, moves the pointer in
# a few steps and releases the button.
DRIVE_KEYS=(u j o l space)
declare -A OPPOSITE=([w]=s [s]=w [a]=d [d]=a)
FLY_KEYS=(w s a d)
FLY_TICKS=0
FLY_BACK=0
DRAG_MOVES=0
DRAG_DX=0
DRAG_DY=0
DIED=

while :; do
    now
    [ "$NOW" -lt "$END" ] || break
    program_state
    if [ "$STATE" = gone ] || [ "$STATE" = Z ] || [ "$STATE" = X ]; then
        DIED=1
        break
    fi
    if [ "$NOW" -ge "$NEXT_SAMPLE" ]; then
        sample_rss
        NEXT_SAMPLE=$((NEXT_SAMPLE + 200))
    fi

    if [ -n "$DRAG_BUTTON" ]; then
        if [ "$DRAG_MOVES" -gt 0 ]; then
            ev mousemove_relative -- "$DRAG_DX" "$DRAG_DY"
            DRAG_MOVES=$((DRAG_MOVES - 1))
        else
            ev mouseup "$DRAG_BUTTON"
            DRAG_BUTTON=
        fi
    elif [ -n "$FLY_KEY" ]; then
        FLY_TICKS=$((FLY_TICKS - 1))
        if [ "$FLY_TICKS" -le 0 ]; then
            ev keyup "$FLY_KEY"
            if [ "$FLY_BACK" -gt 0 ]; then
                FLY_KEY=${OPPOSITE[$FLY_KEY]}
                FLY_TICKS=$FLY_BACK
                FLY_BACK=0
                ev keydown "$FLY_KEY"
            else
                FLY_KEY=
            fi
        fi
    else
        r=$((RANDOM % 100))
        if [ -n "${HELD[space]:-}" ] && [ $((RANDOM % 4)) -eq 0 ]; then
            # Pauses stay short.
            ev keyup space
            unset 'HELD[space]'
        elif [ "$r" -lt 40 ]; then
            key=${DRIVE_KEYS[RANDOM % ${#DRIVE_KEYS[@]}]}
            if [ -n "${HELD[$key]:-}" ]; then
                ev keyup "$key"
                unset "HELD[$key]"
            else
                ev keydown "$key"
                HELD[$key]=1
            fi
        elif [ "$r" -lt 52 ]; then
            FLY_KEY=${FLY_KEYS[RANDOM % 4]}
            FLY_TICKS=$((1 + RANDOM % 15))
            FLY_BACK=$FLY_TICKS
            ev keydown "$FLY_KEY"
        elif [ "$r" -lt 66 ]; then
            DRAG_BUTTON=$((1 + RANDOM % 3))
            DRAG_MOVES=$((2 + RANDOM % 6))
            DRAG_DX=$((RANDOM % 61 - 30))
            DRAG_DY=$((RANDOM % 61 - 30))
            ev mousemove --window "$WINDOW" $((RANDOM % 1000)) $((RANDOM % 700))
            ev mousedown "$DRAG_BUTTON"
        fi
        # Otherwise a tick with no event.
    fi
    sleep 0.1
done

# --- End -----------------------------------------------------------------------------------
failures=()
if [ -z "$DIED" ]; then
    release_all
    sleep 0.5
    sample_rss
    now
    ESCAPE_AT=$NOW
    ev keydown Escape
    EXIT_STATUS=
    for ((i = 0; i < 200; i++)); do
        program_state
        [ "$STATE" = gone ] || [ "$STATE" = Z ] && break
        sleep 0.1
    done
    ev keyup Escape
    program_state
    if [ "$STATE" = gone ] || [ "$STATE" = Z ]; then
        EXIT_STATUS=0
        wait "$ROBOTNAV_PID" || EXIT_STATUS=$?
    else
        failures+=("still running 20 s after Escape")
        kill "$ROBOTNAV_PID" 2>/dev/null || true
        wait "$ROBOTNAV_PID" 2>/dev/null || true
    fi
    ROBOTNAV_PID=
else
    now
    ESCAPE_AT=$NOW
    EXIT_STATUS=0
    wait "$ROBOTNAV_PID" || EXIT_STATUS=$?
    ROBOTNAV_PID=
    failures+=("robotnav ended $(((NOW - START) / 100)) s into the run, before Escape, with status $EXIT_STATUS")
fi
# The copier ends at the end of robotnav's output.
wait "$STAMP_PID" || true
STAMP_PID=

# --- Checks --------------------------------------------------------------------------------
if [ -n "$EXIT_STATUS" ] && [ -z "$DIED" ] && [ "$EXIT_STATUS" -ne 0 ]; then
    failures+=("exit status $EXIT_STATUS after Escape, not 0")
fi
if [ -s "$E2E_DIR/stderr" ]; then
    failures+=("stderr: $(head -c 300 "$E2E_DIR/stderr")")
fi
[ "$EVENT_FAILURES" -eq 0 ] || failures+=("$EVENT_FAILURES of $EVENTS xdotool runs failed")

# The picture, then nothing but whole report and collision lines.
picture_ok=$(head -n 60 "$E2E_DIR/stdout" | grep -Ec '^[ X]{60}$' || true)
[ "$picture_ok" -eq 60 ] || failures+=("stdout does not begin with a 60-line map picture")
bad=$(tail -n +61 "$STAMPED" | cut -d ' ' -f 2- |
    grep -Evn -e '^COLLISION DETECTED!$' -e "$REPORT_LINE" | head -n 3 || true)
[ -z "$bad" ] || failures+=("stdout lines (counted from the picture's end) that are neither a frame-rate line nor a collision message: $bad")

STAMPED_REPORT="^[0-9]+ ${REPORT_LINE#^}"
REPORTS=$(tail -n +61 "$STAMPED" | grep -Ec "$STAMPED_REPORT" || true)
COLLISIONS=$(tail -n +61 "$STAMPED" | grep -Ec '^[0-9]+ COLLISION DETECTED!$' || true)
# The longest stretch without a report, from the run's start (its first report) to Escape.
read -r GAP GAP_AT <<<"$(tail -n +61 "$STAMPED" | grep -E "$STAMPED_REPORT" |
    awk -v start="$START" -v stop="$ESCAPE_AT" '
        $1 < start { next }
        {
            if (last == "") last = start
            if ($1 - last > gap) { gap = $1 - last; at = last }
            last = $1
        }
        END {
            if (last == "") last = start
            if (stop - last > gap) { gap = stop - last; at = last }
            print gap + 0, at - start
        }')"
if [ "$GAP" -gt 500 ]; then
    failures+=("no frame-rate line for $((GAP / 100)).$(printf '%02d' $((GAP % 100))) s, from $((GAP_AT / 100)) s into the run")
fi

# Memory after warm-up.
read -r RSS_FIRST RSS_LAST RSS_MAX BASE BASE_AT GROWTH <<<"$(awk -v start="$START" -v warm="$WARMUP" '
    NR == 1 { first = $2 }
    { last = $2; if ($2 > max) max = $2 }
    $1 >= start + warm && base == "" { base = $2; base_at = $1 - start }
    base != "" && $2 - base > growth { growth = $2 - base }
    END { if (base == "") { base = "-"; base_at = 0 } print first, last, max, base, base_at, growth + 0 }
' "$RSS_LOG")"
if [ -n "${ROBOTNAV_PRELOAD:-}" ]; then
    echo "soak: memory not checked: the sanitizer's allocator holds freed memory back"
elif [ "$BASE" = - ]; then
    failures+=("no memory sample after warm-up")
elif [ "$GROWTH" -ge 1024 ]; then
    failures+=("resident memory grew by $GROWTH kB after warm-up (from $BASE kB)")
fi

echo "soak: seed $SEED; $(((ESCAPE_AT - START) / 100)) s of random input, $EVENTS xdotool runs"
echo "soak: exit status ${EXIT_STATUS:-none}; $REPORTS frame-rate reports, longest gap $((GAP / 100)).$(printf '%02d' $((GAP % 100))) s; $COLLISIONS collision messages"
echo "soak: VmRSS first $RSS_FIRST kB, last $RSS_LAST kB, max $RSS_MAX kB ($(wc -l <"$RSS_LOG") samples)"
echo "soak: warm-up $WARMUP_TEXT; after it VmRSS $BASE kB, growth at most $GROWTH kB (limit 1024 kB)"
if [ ${#failures[@]} -gt 0 ]; then
    for f in "${failures[@]}"; do echo "soak: FAIL: $f" >&2; done
    exit 1
fi
echo "soak: all checks passed"

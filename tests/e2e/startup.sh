# Start-up as a user meets it: the map picture on stdout, the window robotnav opens, the
# frame-rate lines that follow, and how it ends when "sensors.jpg" is missing or no picture.
source "$(dirname "$0")/lib.sh"

REPORT_LINE='^([0-9]+\.[0-9]|inf) frames/sec, [0-9]+\.[0-9]{2} ms/frame$'
maps=$E2E_DIR/maps
mkdir -p "$maps"

# --- Fixture maps. Each keeps the middle of the map (the robot's start) free, so the robot
# never collides and stdout holds nothing but the picture and the frame-rate lines.

# 60 by 60 RGB: every pixel is sampled once. The bottom image row starts with ten blocked pixels,
# the top row ends with ten at blue 128 (just blocked), the row below it ends with ten at blue
# 127 (free) under full red and green, and a blocked blob sits in the top-left quarter.
make_map "$maps/rgb60.png" -size 60x60 xc:black \
    -fill 'rgb(0,0,255)' -draw 'rectangle 0,59 9,59' \
    -fill 'rgb(0,0,128)' -draw 'rectangle 50,0 59,0' \
    -fill 'rgb(255,255,127)' -draw 'rectangle 50,1 59,1' \
    -fill 'rgb(40,200,200)' -draw 'rectangle 4,6 17,20' \
    -fill 'rgb(255,0,0)' -draw 'rectangle 40,40 55,50' \
    -fill 'rgb(0,0,255)' -draw 'line 2,30 20,50'
# 90 by 45 RGB: wider and lower than the picture, so columns are skipped and rows repeated. Its
# rightmost column, which no picture column samples, is blocked and must not show.
make_map "$maps/wide90x45.png" -size 90x45 xc:black \
    -fill 'rgb(0,0,255)' -draw 'rectangle 89,0 89,44' \
    -fill 'rgb(0,0,255)' -draw 'rectangle 0,0 29,5' \
    -fill 'rgb(0,0,200)' -draw 'line 60,10 80,40'
# 64 by 64 greyscale JPEG at full quality with 8-pixel-aligned blocks, so that it decodes to
# exactly 0 and 255 everywhere: the grey level stands for blue.
make_map "$maps/grey64.jpg" -size 64x64 xc:black -fill white \
    -draw 'rectangle 8,0 15,23' -draw 'rectangle 40,48 63,55' -colorspace Gray -quality 100

# The hand-made lines of the 60 by 60 map, as a check on map_picture itself: line 0 is the
# image's bottom row, line 59 its top row.
expected=$(map_picture "$maps/rgb60.png")
blank10='          '
[ "$(sed -n 1p <<<"$expected")" = "XXXXXXXXXX$blank10$blank10$blank10$blank10$blank10" ] ||
    fail "map_picture: line 0 of the fixture is not the image's bottom row"
[ "$(sed -n 60p <<<"$expected")" = "$blank10$blank10$blank10$blank10${blank10}XXXXXXXXXX" ] ||
    fail "map_picture: line 59 of the fixture is not the image's top row"
[ "$(sed -n 59p <<<"$expected")" = "$blank10$blank10$blank10$blank10$blank10$blank10" ] ||
    fail "map_picture: blue 127 is not free"

# --- The picture, for each fixture.
for map in rgb60.png wide90x45.png grey64.jpg; do
    note "map picture of $map"
    expected=$(map_picture "$maps/$map")
    # The picture comes first, before any frame is drawn, so one report means it is complete.
    start_robotnav "$maps/$map"
    wait_window
    wait_reports 1
    got=$(head -n 60 "$E2E_DIR/stdout")
    if [ "$got" != "$expected" ]; then
        diff <(echo "$expected") <(echo "$got") >&2 || true
        fail "$map: stdout does not begin with the map's 60-line picture"
    fi
    head -n 60 "$E2E_DIR/stdout" | awk 'length($0) != 60 { exit 1 }' ||
        fail "$map: a picture line is not 60 characters long"

    if [ "$map" = rgb60.png ]; then
        note "window title, position and size"
        info=$(xwininfo -id "$WINDOW")
        grep -q '^ *Absolute upper-left X: *0$' <<<"$info" || fail "window not at x 0: $info"
        grep -q '^ *Absolute upper-left Y: *60$' <<<"$info" || fail "window not at y 60: $info"
        grep -q '^ *Width: *1000$' <<<"$info" || fail "window not 1000 wide: $info"
        grep -q '^ *Height: *700$' <<<"$info" || fail "window not 700 high: $info"
        title=$(xprop -id "$WINDOW" WM_NAME)
        [ "$title" = 'WM_NAME(STRING) = "Robot Navigation Planning"' ] || fail "title: $title"

        note "frame-rate lines keep coming"
        seen=$(report_count)
        wait_reports $((seen + 10))
        # Only complete lines: the last one may still be being written.
        lines=$(sed '$d' "$E2E_DIR/stdout" | tail -n +61)
        [ -n "$lines" ] || fail "no frame-rate line after the picture"
        bad=$(grep -Ev "$REPORT_LINE" <<<"$lines" | head -n 3 || true)
        [ -z "$bad" ] || fail "not a frame-rate line: $bad"
        [ ! -s "$E2E_DIR/stderr" ] || fail "stderr while running: $(cat "$E2E_DIR/stderr")"
    fi
    stop_robotnav
done

# --- Maps that cannot be loaded: one line on stderr, nothing on stdout, and an abort
# (SIGABRT, which bash's wait reports as 134). Each case: a name, how to make sensors.jpg (or
# "-" for none), and the reason expected, or "*" for any non-empty one.
printf 'this is no picture\n' >"$maps/junk.txt"
: >"$maps/empty"
head -c 40 "$maps/rgb60.png" >"$maps/cut.png"
mkdir -p "$maps/folder"
failures=(
    "missing|-|No such file or directory"
    "text|$maps/junk.txt|*"
    "empty file|$maps/empty|*"
    "PNG cut short|$maps/cut.png|*"
    "a folder|$maps/folder|*"
)
prefix="Can't load sensor image file 'sensors.jpg': "
for case in "${failures[@]}"; do
    IFS='|' read -r name map reason <<<"$case"
    note "unloadable map: $name"
    start_robotnav "$map"
    wait_exit 20
    [ "$EXIT_STATUS" -eq 134 ] || fail "$name: exit status $EXIT_STATUS, not 134 (SIGABRT)"
    [ ! -s "$E2E_DIR/stdout" ] || fail "$name: stdout not empty: $(head -c 200 "$E2E_DIR/stdout")"
    [ "$(wc -l <"$E2E_DIR/stderr")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$E2E_DIR/stderr")"
    message=$(cat "$E2E_DIR/stderr")
    if [ "$reason" = "*" ]; then
        [[ "$message" == "$prefix"?* ]] || fail "$name: stderr: $message"
    else
        [ "$message" = "$prefix$reason" ] || fail "$name: stderr: $message"
    fi
done

# GLUT's own options still reach it: with no DISPLAY in the environment, -display names the
# server, and the window opens there as ever; one left without its value is refused.
note "GLUT's -display"
display=$DISPLAY
unset DISPLAY
start_robotnav "$maps/rgb60.png" -display "$display" -sync
export DISPLAY=$display
wait_window
wait_reports 1
[ "$(head -n 60 "$E2E_DIR/stdout")" = "$(map_picture "$maps/rgb60.png")" ] ||
    fail "-display: the map picture differs"
stop_robotnav
start_robotnav "$maps/rgb60.png" -display
wait_exit 20
[ "$EXIT_STATUS" -eq 2 ] || fail "-display without its value: exit status $EXIT_STATUS, not 2"
grep -qx 'robotnav: -display needs a value' "$E2E_DIR/stderr" ||
    fail "-display without its value: stderr: $(cat "$E2E_DIR/stderr")"

# Words that are neither robotnav's options nor GLUT's are ignored without an option of
# robotnav's own, as the interactive program ignores them, with one warning naming them: the
# window opens with the map picture, and with -display among them GLUT still takes it. With an
# option of robotnav's own they are refused, as is a bad value of one of its options.
note "words that are no options"
unset DISPLAY
start_robotnav "$maps/rgb60.png" --verbose map.png -display "$display" 7 -x
export DISPLAY=$display
wait_window
wait_reports 1
[ "$(head -n 60 "$E2E_DIR/stdout")" = "$(map_picture "$maps/rgb60.png")" ] ||
    fail "ignored words: the map picture differs"
grep -qx "robotnav: warning: ignored, neither options of robotnav nor of GLUT: '--verbose' 'map.png' '7' '-x' (the map is sensors.jpg in the working folder; robotnav --help lists the options)" \
    "$E2E_DIR/stderr" || fail "ignored words: stderr: $(cat "$E2E_DIR/stderr")"
key_hold Escape 0.3
wait_exit 20
[ "$EXIT_STATUS" -eq 0 ] || fail "ignored words: Escape gave status $EXIT_STATUS, not 0"
while IFS='|' read -r words said; do
    eval "set -- $words"
    start_robotnav "$maps/rgb60.png" "$@"
    wait_exit 20
    [ "$EXIT_STATUS" -eq 2 ] || fail "$words: exit status $EXIT_STATUS, not 2"
    [ "$(head -n 1 "$E2E_DIR/stderr")" = "robotnav: $said" ] || fail "$words: stderr: $(cat "$E2E_DIR/stderr")"
    [ ! -s "$E2E_DIR/stdout" ] || fail "$words: the window started"
done <<LINES
--show-rays --verbose|unknown option '--verbose'
--verbose --speed 0|--speed takes a factor above 0 and up to 100 (as in 20 or 0.5), not '0'
map.png --seconds|--seconds needs a value
LINES

echo "startup: all checks passed"

#!/usr/bin/env bash
# Takes the README's picture: the real robotnav on the bundled map under a private Xvfb, driven
# with real key events out of the middle hall's west half and back, the camera tilted by a mouse
# drag and flown back, then one frame caught with the obstacle map blinked in and the axle drawn,
# scaled to 800 x 560.
#   scripts/screenshot.sh [FILE]      writes docs/screenshot.png, or FILE
# Environment: ROBOTNAV, the program (default build/robotnav, built when missing).
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs/screenshot.png}
[[ "$out" = /* ]] || out=$PWD/$out

"$here/scripts/setup.sh" test
if [ -z "${ROBOTNAV:-}" ]; then
    "$here/scripts/build-program.sh"
    ROBOTNAV=$here/build/robotnav
fi
export ROBOTNAV ROBOTNAV_SOURCE=$here
source "$here/tests/e2e/lib.sh"
trap 'xdotool keyup --delay 0 u j o l s 2>/dev/null || true; e2e_cleanup' EXIT

start_robotnav "$here/maps/sensors.jpg"
wait_window
wait_reports 1

# Ahead toward the wall east of the start, a curve to the left, and on toward the north rooms.
keys_down u o
sleep 1.2
keys_up u o
keys_down o
sleep 0.7
keys_up o
keys_down u o
sleep 0.5
keys_up u o

# The view tilted toward the top of the window, then the eye flown back along it.
drag 1 500 350 0 45 3
key_hold s 0.6

# blinked_pixels FILE: the pixels of the shade unseen walls have while the map is blinked in (a
# tenth of full brightness), which are black otherwise.
blinked_pixels() {
    convert "$1" -fuzz 1.5% -fill white -opaque 'rgb(25,25,25)' -fill black +opaque white \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# A frame with the map blinked in and the axle drawn.
shot=$E2E_DIR/shot.png
for ((i = 0; i < 100; i++)); do
    axle_screenshot "$shot"
    [ "$(blinked_pixels "$shot")" -ge 5000 ] && break
    sleep 0.1
done
[ "$i" -lt 100 ] || fail "no frame shows the map blinked in"
key_hold Escape 0.5
wait_exit 20
mkdir -p "$(dirname "$out")"
convert "$shot" -resize 800x560 -strip "$out"
echo "screenshot: $out"

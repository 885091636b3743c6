#!/usr/bin/env bash
# Draws a floor-plan map of any size for the measurements, with ImageMagick's convert.
#   bench/make-map.sh EDGE FILE
# The plan is the same at every size, scaled to EDGE x EDGE pixels: boundary walls, a few inner
# walls with doorways, pillars, a floor with blue 26 and walls with blue 255, and the map's
# centre (where the robot starts) at least a fifth of the map away from any wall. JPEG at a fixed
# quality, 4:4:4, without metadata: the same convert writes the same bytes every time.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 EDGE FILE" >&2; exit 2; }
edge=$1
out=$2
[ "$edge" -ge 64 ] 2>/dev/null || { echo "$0: EDGE must be a number of at least 64" >&2; exit 2; }

# p N: N thousandths of the edge, in pixels.
p() { echo $(( $1 * edge / 1000 )); }
rect() { printf 'rectangle %d,%d %d,%d ' "$(p "$1")" "$(p "$2")" "$(p "$3")" "$(p "$4")"; }
disk() { printf 'circle %d,%d %d,%d ' "$(p "$1")" "$(p "$2")" "$(( $(p "$1") + $(p "$3") ))" "$(p "$2")"; }

walls="$(rect 0 0 999 19) $(rect 0 980 999 999) $(rect 0 0 19 999) $(rect 980 0 999 999)"
walls+=" $(rect 700 0 719 180) $(rect 700 300 719 700) $(rect 700 820 719 999)"
walls+=" $(rect 0 300 450 319) $(rect 570 300 700 319)"
walls+=" $(rect 0 700 150 719) $(rect 270 700 700 719)"
pillars="$(disk 150 500 25) $(disk 850 500 30) $(rect 400 80 440 120) $(rect 840 840 880 880)"

mkdir -p "$(dirname "$out")"
convert -size "${edge}x${edge}" 'xc:rgb(34,33,26)' +antialias \
    -fill 'rgb(214,224,255)' -draw "$walls" \
    -fill 'rgb(150,190,255)' -draw "$pillars" \
    -strip -type TrueColor -interlace none -sampling-factor 1x1 -quality 92 \
    "$out"

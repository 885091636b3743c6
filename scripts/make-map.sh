#!/usr/bin/env bash
# Draws the bundled obstacle map's floor plan with ImageMagick's convert: a plan of 600 x 600
# pixels, scaled to EDGE x EDGE for the measurements' maps.
#   scripts/make-map.sh                 writes maps/sensors.jpg
#   scripts/make-map.sh FILE [EDGE]     writes FILE instead (e.g. a lossless .png of the same plan),
#                                       EDGE pixels on a side (default 600)
#
# The simulator reads only the blue component: blue >= 128 is blocked, below is free. Walls and
# pillars are drawn with blue 255, the floor with blue 0 and the carpet with blue 96, far enough
# from 128 that JPEG noise cannot flip a pixel. Free blue still counts toward a sensor ray's
# obstacle sum: over the floor a ray takes all its 200 samples, over the carpet only 14, and the
# carpet room shows what grey ground does to what the robot learns. The JPEG is baseline, 4:4:4 (no chroma
# subsampling, so thin walls keep their blue at the edges), at a fixed quality and without
# metadata, so the same convert writes the same bytes every time. The rays of a map of 600 pixels
# are checked (scripts/map-rays.sh): the longest from the start must take its 200 samples.
#
# Pixel (300,300) of the plan is the world centre (1.5,1.5), where the robot starts facing
# right. Image rows count from the top here; world y runs toward the top of the image.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/maps/sensors.jpg}
edge=${2:-600}
[ $# -le 2 ] && [ "$edge" -ge 64 ] 2>/dev/null || { echo "usage: $0 [FILE [EDGE]] (EDGE at least 64)" >&2; exit 2; }

SIZE=600        # image edge in pixels (3 world units)
WALL=12         # wall thickness
QUALITY=92

FLOOR='rgb(34,33,0)'       # dark olive: free, blue 0 (JPEG noise lifts a few pixels to 1 or 2)
CARPET='rgb(112,108,96)'   # grey carpet: free, blue well below 128
WALLS='rgb(214,224,255)'   # pale blue: blocked
PILLARS='rgb(150,190,255)' # deeper blue: blocked

LO=$WALL                    # inner edge of the boundary wall, left and top
HI=$((SIZE - 1 - WALL))     # inner edge of the boundary wall, right and bottom
MID_X=410                   # west side of the wall between the hall and the east rooms;
                            # 110 px ahead of the start, so driving straight ends there
NORTH_Y=190                 # top side of the wall between the north rooms and the hall
SOUTH_Y=420                 # top side of the wall between the hall and the south rooms
EAST_Y=290                  # top side of the wall between the two east rooms
ROOM_X=200                  # west side of the walls splitting the north and the south rooms

# p N: the plan's pixel N on a map of EDGE pixels.
p() { echo $(($1 * edge / SIZE)); }
# rect X0 Y0 X1 Y1: a filled rectangle, corners included.
rect() { printf 'rectangle %d,%d %d,%d ' "$(p "$1")" "$(p "$2")" "$(p "$3")" "$(p "$4")"; }
# wall_h Y X0 X1 / wall_v X Y0 Y1: a wall of thickness WALL whose top / left side is at Y / X.
wall_h() { rect "$2" "$1" "$3" $(($1 + WALL - 1)); }
wall_v() { rect "$1" "$2" $(($1 + WALL - 1)) "$3"; }
# disk X Y R: a round pillar.
disk() { printf 'circle %d,%d %d,%d ' "$(p "$1")" "$(p "$2")" "$(p $(($1 + $3)))" "$(p "$2")"; }

# Every doorway is 70 px wide; a wall with a doorway is drawn as the two pieces beside it.
walls=(
    "$(rect 0 0 $((SIZE - 1)) $((LO - 1)))"             # boundary
    "$(rect 0 $((HI + 1)) $((SIZE - 1)) $((SIZE - 1)))"
    "$(rect 0 0 $((LO - 1)) $((SIZE - 1)))"
    "$(rect $((HI + 1)) 0 $((SIZE - 1)) $((SIZE - 1)))"
    "$(wall_v $MID_X 0 119)"                            # hall | east rooms, doors at y 120 and 440
    "$(wall_v $MID_X 190 439)"
    "$(wall_v $MID_X 510 $((SIZE - 1)))"
    "$(wall_h $NORTH_Y 0 289)"                          # north rooms | hall, door at x 290
    "$(wall_h $NORTH_Y 360 $MID_X)"
    "$(wall_v $ROOM_X 0 69)"                            # carpet room | north room, door at y 70
    "$(wall_v $ROOM_X 140 $NORTH_Y)"
    "$(wall_h $SOUTH_Y 0 59)"                           # hall | south rooms, doors at x 60 and 250
    "$(wall_h $SOUTH_Y 130 249)"
    "$(wall_h $SOUTH_Y 320 $MID_X)"
    "$(wall_v $ROOM_X $SOUTH_Y $((SIZE - 1)))"          # south-west room | south-east room
    "$(wall_h $EAST_Y $MID_X 469)"                      # north-east room | south-east room, door at x 470
    "$(wall_h $EAST_Y 540 $((SIZE - 1)))"
)
pillars=(
    "$(disk 80 262 15)"                                 # a row along the hall's west side
    "$(disk 80 360 15)"
    "$(rect 158 298 183 323)"
    "$(rect 490 196 517 223)"                           # north-east room
    "$(disk 510 520 18)"                                # south-east room
    "$(disk 310 505 14)"                                # south rooms
    "$(disk 100 505 14)"
    "$(rect 300 70 325 95)"                             # north room
)
carpet="$(rect 40 40 $((ROOM_X - 27)) $((NORTH_Y - 27)))"  # 26 px clear of the carpet room's walls

mkdir -p "$(dirname "$out")"
convert -size "${edge}x${edge}" "xc:$FLOOR" +antialias \
    -fill "$CARPET" -draw "$carpet" \
    -fill "$WALLS" -draw "${walls[*]}" \
    -fill "$PILLARS" -draw "${pillars[*]}" \
    -strip -type TrueColor -interlace none -sampling-factor 1x1 -quality $QUALITY \
    "$out"
[ "$edge" -ne "$SIZE" ] || "$here/scripts/map-rays.sh" "$out"

#!/usr/bin/env bash
# Makes an occupancy map as robotics keeps it, in OUTDIR: walls.pgm, 120 by 120 grey levels of
# dark walls on a light floor, and walls.yaml, its map-server description; and walls.rgb, the
# simulator's map it stands for (8-bit RGB, top row first), computed from the PGM's own numbers.
#   tests/occupancy_fixture.sh OUTDIR
# The PGM: floor 254; walls 6 pixels thick all round; a black block in the top-left quarter; a
# mid-grey patch (128, occupancy 0.498: unknown, so blocked) at the bottom right; a light-grey
# patch (220, occupancy 0.137: free) at the top right. The middle, where the robot starts, and the
# floor to its right are open.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1
mkdir -p "$out"

awk 'BEGIN {
    print "P2"; print "120 120"; print "255"
    for (y = 0; y < 120; y++) {
        line = ""
        for (x = 0; x < 120; x++) {
            v = 254
            if (x < 6 || y < 6 || x >= 114 || y >= 114) v = 0
            else if (x >= 12 && x < 42 && y >= 12 && y < 42) v = 0
            else if (x >= 84 && x < 108 && y >= 84 && y < 108) v = 128
            else if (x >= 84 && x < 108 && y >= 12 && y < 36) v = 220
            line = line (x ? " " : "") v
        }
        print line
    }
}' >"$out/walls.pgm"
printf '%s\n' 'image: walls.pgm' 'resolution: 0.05' 'origin: [-3.0, -3.0, 0.0]' 'negate: 0' \
    'occupied_thresh: 0.65' 'free_thresh: 0.196' >"$out/walls.yaml"

# Blocked where the occupancy (255 - v) / 255 is above free_thresh, the unknown cells included.
tail -n +4 "$out/walls.pgm" | tr ' ' '\n' | LC_ALL=C awk '{
    b = (255 - $1) / 255 > 0.196 ? 255 : 0
    printf "%c%c%c", b, b, b
}' >"$out/walls.rgb"

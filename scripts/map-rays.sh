#!/usr/bin/env bash
# How far the robot's sensors see on a map: the sample count of each of the 133 rays of the fan
# cast from the start pose (the map's centre, facing right), marched as the simulator marches
# them: 0.001 world units a sample, at most 200 samples, the ray ending once the blue values it
# met (blue / 255 a sample, 1.0 off the map) add up to more than 5.0. Grey floor counts too, so a
# floor whose blue is well above 0 blinds the sensors long before an obstacle does.
#   scripts/map-rays.sh MAP [MIN_LONGEST]
# Prints the floor's blue values (pixels below 128), the rays' sample counts, and the samples a
# ray takes over a plain patch of each free blue that covers at least 1% of the map. Exits 1 when
# the longest ray from the start takes fewer than MIN_LONGEST samples (default 200), and 2 when
# it cannot measure (a bad command line, no map or one it cannot read, no ImageMagick).
set -euo pipefail
export LC_ALL=C
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 MAP [MIN_LONGEST]" >&2; exit 2; }
for tool in identify convert; do
    command -v "$tool" >/dev/null || {
        echo "map-rays: needs ImageMagick's $tool to read the map (scripts/setup.sh test installs it)" >&2
        exit 2
    }
done
map=$1
min_longest=${2:-200}
[ -f "$map" ] || { echo "map-rays: no such map file: $map" >&2; exit 2; }

size=$(identify -format '%w %h' "${map}[0]") || { echo "map-rays: cannot read the map $map" >&2; exit 2; }
read -r width height <<<"$size"
convert "${map}[0]" -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v w="$width" -v h="$height" -v min_longest="$min_longest" '
        { blue[NR - 1] = $3 }
        # The blue of the cell under world point (x, y), or -1 off the map; rows count up from
        # the image bottom, 3 world units to an edge.
        function blue_at(x, y,    c, r) {
            c = x * w / 3; r = y * h / 3
            if (c < 0 || r < 0) return -1
            c = int(c); r = int(r)
            if (c >= w || r >= h) return -1
            return blue[(h - 1 - r) * w + c]
        }
        # samples_of(sum of one sample): the samples of a ray over ground of that value alone.
        function samples_of(v,    n, s) {
            for (n = 0; n < 200; ) { n++; s += v; if (s > 5.0) break }
            return n
        }
        END {
            if (NR != w * h) { print "map-rays: " NR " pixels, not " w * h > "/dev/stderr"; exit 2 }
            for (i = 0; i < NR; i++) {
                if (blue[i] >= 128) continue
                floor_pixels++; floor_sum += blue[i]; count[blue[i]]++
                if (blue[i] > floor_max) floor_max = blue[i]
            }
            printf "map %d x %d: floor (blue below 128) %d pixels, blue mean %.2f, max %d\n",
                w, h, floor_pixels, floor_pixels ? floor_sum / floor_pixels : 0, floor_max
            for (b = 0; b < 128; b++)
                if (count[b] >= NR / 100)
                    printf "  blue %3d: %6d pixels, a ray over it alone takes %d samples\n",
                        b, count[b], samples_of(b / 255)
            pi = atan2(0, -1)
            longest = 0; shortest = 200; full = 0; rays = 0
            for (a = -0.33000001311302185; a < 0.33; a += 0.005) {
                theta = a * 2 * pi
                dx = cos(theta); dy = sin(theta)
                sum = 0; n = 0
                for (r = 0; r < 0.2; r += 0.001) {
                    n++
                    b = blue_at(1.5 + dx * r, 1.5 + dy * r)
                    sum += (b < 0 ? 1.0 : b / 255)
                    if (sum > 5.0) break
                }
                rays++
                if (n > longest) longest = n
                if (n < shortest) shortest = n
                if (n == 200) full++
                total += n
            }
            printf "rays from the start: %d, samples: longest %d, shortest %d, mean %.1f; %d take all 200\n",
                rays, longest, shortest, total / rays, full
            if (longest < min_longest) {
                printf "map-rays: the longest ray from the start takes %d samples, fewer than %d\n",
                    longest, min_longest > "/dev/stderr"
                exit 1
            }
        }'

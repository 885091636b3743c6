#!/usr/bin/env bash
# robotnav-map's peak memory converting large PGM occupancy maps, against the image's own bytes
# (the file's length): for edges of 4096 and 16384 pixels, a grey map of walls and an unknown patch
# converted to the simulator's PNG, its maximum resident set measured by GNU time. Prints a table
# and writes it to BUILD/results/converter.md (./bench.sh --record commits it).
#   bench/converter-memory.sh [BUILD]    BUILD holds robotnav-map (default build-bench, which
#                                        ./bench.sh builds)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
converter=$build/robotnav-map
[ -x "$converter" ] || { echo "converter-memory.sh: no $converter; build it first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
    echo "Machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //');" \
        "$(date -u +%Y-%m-%d)"
    echo
    echo "| PGM edge | the image's bytes | robotnav-map's peak memory | bytes a pixel | against the image's bytes |"
    echo "|---|---|---|---|---|"
    for edge in 4096 16384; do
        python3 - "$work/map.pgm" "$edge" <<'PY'
import sys
path, edge = sys.argv[1], int(sys.argv[2])
wall, floor, unknown = b"\x00", b"\xfe", b"\xcd"
with open(path, "wb") as out:
    out.write(b"P5\n%d %d\n255\n" % (edge, edge))
    for y in range(edge):
        if y % 512 == 0:
            out.write(wall * edge)
        else:
            row = bytearray((floor * 511 + wall) * (edge // 512))
            if edge // 16 <= y < edge // 8:
                row[edge // 4:edge // 2] = unknown * (edge // 4)
            out.write(row)
PY
        bytes=$(stat -c %s "$work/map.pgm")
        kilobytes=$(/usr/bin/time -f %M "$converter" "$work/map.pgm" "$work/map.png" 2>&1 >/dev/null |
            tail -n 1)
        awk -v e="$edge" -v b="$bytes" -v k="$kilobytes" 'BEGIN {
            printf "| %d x %d | %.0f MiB | %.0f MiB | %.2f | %.2f |\n", e, e, b / 1048576,
                k / 1024, k * 1024 / (e * e), k * 1024 / b }'
    done
} | tee "$build/results/converter.md"

#!/usr/bin/env bash
# Sets up, builds and starts the simulator on the bundled map, or on the image file given.
#   ./run.sh [MAP]
#   ./run.sh --occupancy MAP   MAP is an occupancy map (dark = occupied: an image, or a map-server
#                              YAML file naming one), converted with robotnav-map first
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
occupancy=
if [ "${1:-}" = --occupancy ]; then
    occupancy=1
    shift
    [ $# -ge 1 ] || { echo "usage: $0 --occupancy MAP" >&2; exit 2; }
fi
map=$here/maps/sensors.jpg
if [ $# -ge 1 ]; then
    map=$(realpath -- "$1")
fi
[ -f "$map" ] || { echo "run.sh: no such map file: $map" >&2; exit 2; }

"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROBOTNAV_TESTS=OFF >/dev/null
cmake --build "$here/build" --target robotnav ${occupancy:+robotnav-map} -j "$(nproc)" >/dev/null

# The simulator reads "sensors.jpg" from its working directory.
mkdir -p "$here/run"
if [ -n "$occupancy" ]; then
    "$here/build/robotnav-map" "$map" "$here/run/sensors.jpg" >&2
else
    cp -- "$map" "$here/run/sensors.jpg"
fi
cd "$here/run"
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no DISPLAY; running under a virtual X server (xvfb-run)" >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$here/build/robotnav"
fi
exec "$here/build/robotnav"

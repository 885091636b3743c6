#!/usr/bin/env bash
# Sets up, builds and starts the simulator on the bundled map, or on the image file given.
#   ./run.sh [MAP]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
map=$here/maps/sensors.jpg
if [ $# -ge 1 ]; then
    map=$(realpath -- "$1")
fi
[ -f "$map" ] || { echo "run.sh: no such map file: $map" >&2; exit 2; }

"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROBOTNAV_TESTS=OFF >/dev/null
cmake --build "$here/build" --target robotnav -j "$(nproc)" >/dev/null

# The simulator reads "sensors.jpg" from its working directory.
mkdir -p "$here/run"
cp -- "$map" "$here/run/sensors.jpg"
cd "$here/run"
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no DISPLAY; running under a virtual X server (xvfb-run)" >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$here/build/robotnav"
fi
exec "$here/build/robotnav"

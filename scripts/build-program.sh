#!/usr/bin/env bash
# Installs what building needs and builds the simulator alone into build/, as build/robotnav.
# The folder's options are set whatever an earlier command left in its cache: the tests are off
# here (they need GoogleTest), and ./test.sh turns them on again in the same folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROBOTNAV_TESTS=OFF \
    -DROBOTNAV_SANITIZE=OFF -DROBOTNAV_BENCHMARKS=OFF -DROBOTNAV_FUZZ=OFF >/dev/null
cmake --build "$here/build" --target robotnav -j "$(nproc)" >/dev/null

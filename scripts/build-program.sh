#!/usr/bin/env bash
# Installs what building needs and builds the simulator alone into build/, as build/robotnav.
# The tests are off in the folder here (they need GoogleTest); ./test.sh turns them on again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/configure.sh" "$here/build" RelWithDebInfo
cmake --build "$here/build" --target robotnav -j "$(nproc)" >/dev/null

#!/usr/bin/env bash
# Installs what building needs and builds the programs named (build/robotnav when none is named)
# into build/, e.g. scripts/build-program.sh robotnav-headless.
# The tests are off in the folder here (they need GoogleTest); ./test.sh turns them on again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- robotnav
"$here/scripts/setup.sh"
"$here/scripts/configure.sh" "$here/build" RelWithDebInfo
for program in "$@"; do
    cmake --build "$here/build" --target "$program" -j "$(nproc)" >/dev/null
done

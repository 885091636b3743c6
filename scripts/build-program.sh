#!/usr/bin/env bash
# Installs what building needs and builds the programs named (build/robotnav when none is named)
# into build/ (the preset "run": no tests, which need GoogleTest; ./test.sh builds in folders of
# its own), e.g. scripts/build-program.sh robotnav-headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
[ $# -gt 0 ] || set -- robotnav
scripts/setup.sh
cmake --preset run >/dev/null
cmake --build --preset run --target "$@" -j "$(nproc)" >/dev/null

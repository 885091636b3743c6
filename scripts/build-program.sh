#!/usr/bin/env bash
# Installs what building needs and builds the programs named (build/robotnav when none is named)
# into build/ (the preset "run": no tests, which need GoogleTest; ./test.sh builds in folders of
# its own), e.g. scripts/build-program.sh robotnav-headless. "python" builds the Python module
# robotnav, into build-python/python/ (the preset "python"; PYTHONPATH=build-python/python); any
# mix of names works, as in scripts/build-program.sh robotnav-sweep python.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
[ $# -gt 0 ] || set -- robotnav
programs=()
python=no
for name in "$@"; do
    if [ "$name" = python ]; then python=yes; else programs+=("$name"); fi
done
# A sweep draws its coverage plot with gnuplot and is spread with GNU parallel.
case " ${programs[*]:-} " in
    *" robotnav-sweep "*) scripts/setup.sh sweep ;;
    *) scripts/setup.sh ;;
esac
if [ "$python" = yes ]; then
    scripts/setup.sh python
    cmake --preset python >/dev/null
    cmake --build --preset python --target robotnav_python -j "$(nproc)" >/dev/null
fi
if [ ${#programs[@]} -gt 0 ]; then
    cmake --preset run >/dev/null
    cmake --build --preset run --target "${programs[@]}" -j "$(nproc)" >/dev/null
fi

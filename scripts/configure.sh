#!/usr/bin/env bash
# Configures a build folder with every project option set, whatever an earlier command left in
# its cache: the options named are turned on, all others off.
#   scripts/configure.sh FOLDER BUILD_TYPE [TESTS] [SANITIZE] [BENCHMARKS] [FUZZ]
# e.g. scripts/configure.sh build RelWithDebInfo TESTS. Further cmake arguments can follow a "--".
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 FOLDER BUILD_TYPE [TESTS] [SANITIZE] [BENCHMARKS] [FUZZ] [-- CMAKE_ARG...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
folder=$1
type=$2
shift 2
declare -A on=([TESTS]=OFF [SANITIZE]=OFF [BENCHMARKS]=OFF [FUZZ]=OFF)
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    [ -n "${on[$1]:-}" ] || { echo "configure: no option $1" >&2; exit 2; }
    on[$1]=ON
    shift
done
[ $# -eq 0 ] || shift
arguments=()
for option in TESTS SANITIZE BENCHMARKS FUZZ; do arguments+=("-DROBOTNAV_$option=${on[$option]}"); done
cmake -S "$here" -B "$folder" -DCMAKE_BUILD_TYPE="$type" "${arguments[@]}" "$@" >/dev/null

#!/usr/bin/env bash
# Builds the map fuzzer and runs it for SECONDS.
#   scripts/fuzz.sh SECONDS [LIBFUZZER_OPTION...]
#
# Installs what is missing (the project's packages, clang with its sanitizer runtimes,
# ImageMagick), builds into build-fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, writes the seed corpus into build-fuzz/seeds/ and fuzzes. The corpus
# the fuzzer grows, build-fuzz/corpus/, is kept from one run to the next. Findings (crash-*,
# timeout-*, oom-*, leak-*, slow-unit-*) go to build-fuzz/crashes/ and the log to build-fuzz/logs/.
# Ends with the executions, the time taken and this run's findings; the exit status is 1 when
# there are any.
#
#   FUZZ_JOBS=N  fuzz with N processes at once (libFuzzer's fork mode, which goes on after a
#                finding); 1 by default, one process that stops at its first finding.
#
# A finding is a map file: build-fuzz/fuzz/robotnav_map_fuzz FILE replays it, and
#   build-fuzz/fuzz/robotnav_map_fuzz -minimize_crash=1 -max_total_time=120 \
#       -exact_artifact_path=FILE.min FILE
# shrinks a crash. Any LIBFUZZER_OPTION given goes to the fuzzer after the defaults here.
set -euo pipefail
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS [LIBFUZZER_OPTION...]" >&2
    exit 2
fi
seconds=$1
shift
jobs=${FUZZ_JOBS:-1}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz

"$here/scripts/setup.sh"
missing=()
for package in clang libclang-rt-14-dev imagemagick; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -q >/dev/null
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DROBOTNAV_FUZZ=ON -DROBOTNAV_TESTS=OFF -DROBOTNAV_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target robotnav_map_fuzz -j "$(nproc)" >/dev/null
fuzzer=$build/fuzz/robotnav_map_fuzz

rm -rf "$build/seeds"
"$here/scripts/make-fuzz-corpus.sh" "$build/seeds"
mkdir -p "$build/corpus" "$build/crashes" "$build/logs"
log=$build/logs/fuzz-$(date +%Y%m%d-%H%M%S).log
marker=$(mktemp)

options=(-max_len=65536 -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds"
         -dict="$here/fuzz/map.dict" -artifact_prefix="$build/crashes/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
    options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

echo "Fuzzing for ${seconds}s with $jobs process(es); log: $log"
timing=$(mktemp)
trap 'rm -f "$marker" "$timing"' EXIT
status=0
# Wall, user and system seconds of the fuzzer and every process it starts.
TIMEFORMAT='%R %U %S'
{ time ("$fuzzer" "${options[@]}" "$@" "$build/corpus" "$build/seeds" \
    >"$log" 2>&1); } 2>"$timing" || status=$?
read -r wall user system <"$timing"

# Executions: the last report of fork mode's parent, or the final statistics of a single process
# (which a crash leaves unwritten; its last report stands then).
if [ "$jobs" -gt 1 ]; then
    executions=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
else
    executions=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | awk '{print $2}')
    [ -n "$executions" ] || executions=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
fi
echo "Executions: ${executions:-0} in ${wall}s of wall time," \
    "$(awk -v u="$user" -v s="$system" 'BEGIN {printf "%.1f", u + s}')s of CPU time"
grep -E '^#[0-9]+.*(cov|DONE)' "$log" | tail -n 1 || true
grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*broken:)' "$log" | sort | uniq -c || true

findings=$(find "$build/crashes" -maxdepth 1 -type f -newer "$marker" | sort)
if [ -n "$findings" ]; then
    echo "Findings:"
    echo "$findings"
    exit 1
fi
echo "No findings. (libFuzzer's exit status: $status)"

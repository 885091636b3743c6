#!/usr/bin/env bash
# Builds the map fuzzer and runs it for SECONDS.
#   scripts/fuzz.sh SECONDS [LIBFUZZER_OPTION...]
#
# Installs what is missing (the project's packages, clang with its sanitizer runtimes,
# ImageMagick), builds into build-fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, writes the seed corpus into build-fuzz/seeds/ and fuzzes. The corpus
# the fuzzer grows, build-fuzz/corpus/, is kept from one run to the next. Findings (crash-*,
# timeout-*, oom-*, leak-*, slow-unit-*) go to build-fuzz/crashes/ and the log to build-fuzz/logs/.
#
# The fuzzer runs in libFuzzer's fork mode: a timeout (an input that takes more than 10 s) is
# kept and fuzzing goes on; with one process, a crash or a memory overrun stops it. Every timeout
# is then replayed alone, without a time limit but for REPLAY_LIMIT: one that ends, and ends
# without an error, is slow input, not a crash, and is reported with its time and peak memory.
# Ends with the executions, the time taken and this run's findings: the exit status is 1 when
# there is a crash, a memory overrun, a leak, or an input that does not end within REPLAY_LIMIT;
# slow inputs alone leave it 0.
#
#   FUZZ_JOBS=N      fuzz with N processes at once, going on after crashes too; 1 by default
#   REPLAY_LIMIT=S   seconds a timeout's replay may take before it counts as a hang (default 120)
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
replay_limit=${REPLAY_LIMIT:-120}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz

"$here/scripts/setup.sh"
missing=()
for package in clang libclang-rt-14-dev imagemagick time; do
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

(cd "$here" && cmake --preset fuzz >/dev/null &&
    cmake --build --preset fuzz --target robotnav_map_fuzz -j "$(nproc)" >/dev/null)
fuzzer=$build/fuzz/robotnav_map_fuzz

rm -rf "$build/seeds"
"$here/tests/make-fixtures.sh" --seeds "$build/seeds"
mkdir -p "$build/corpus" "$build/crashes" "$build/logs"
log=$build/logs/fuzz-$(date +%Y%m%d-%H%M%S).log
marker=$(mktemp)

limit=10
options=(-max_len=65536 -rss_limit_mb=2048 -timeout="$limit" -max_total_time="$seconds"
         -dict="$here/fuzz/map.dict" -artifact_prefix="$build/crashes/" -print_final_stats=1
         -fork="$jobs" -ignore_timeouts=1)
if [ "$jobs" -gt 1 ]; then
    options+=(-ignore_crashes=1 -ignore_ooms=1)
else
    options+=(-ignore_crashes=0 -ignore_ooms=0)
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

# Executions: the last report of fork mode's parent.
executions=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
echo "Executions: ${executions:-0} in ${wall}s of wall time," \
    "$(awk -v u="$user" -v s="$system" 'BEGIN {printf "%.1f", u + s}')s of CPU time"
grep -E '^#[0-9]+.*(cov|DONE)' "$log" | tail -n 1 || true
grep -E '^(==[0-9]+== ?ERROR|SUMMARY|.*runtime error|.*broken:)' "$log" | sort | uniq -c || true

# Each finding is a failure, except a timeout or slow unit that ends without error when replayed
# alone and unhurried.
failures=()
slow=()
while IFS= read -r finding; do
    [ -n "$finding" ] || continue
    case $(basename "$finding") in
        timeout-* | slow-unit-*)
            replayed=0
            replay_log=$build/logs/replay-$(basename "$finding").log
            timeout "$replay_limit" /usr/bin/time -f '%e %M' -o "$timing" \
                "$fuzzer" -timeout=0 -rss_limit_mb=2048 "$finding" </dev/null >"$replay_log" 2>&1 ||
                replayed=$?
            bytes=$(stat -c %s "$finding")
            if [ "$replayed" -eq 0 ]; then
                read -r replay_wall replay_kb < <(tail -n 1 "$timing")
                slow+=("$finding ($bytes bytes): ${replay_wall} s and peak $((replay_kb / 1024)) MiB in the fuzzing build (ASan, UBSan), beyond its ${limit} s limit; it ends without error")
            elif [ "$replayed" -eq 124 ]; then
                failures+=("$finding ($bytes bytes): a hang: its replay did not end in ${replay_limit} s")
            else
                failures+=("$finding ($bytes bytes): its replay failed with status $replayed (see $replay_log)")
            fi
            ;;
        *) failures+=("$finding") ;;
    esac
done < <(find "$build/crashes" -maxdepth 1 -type f -newer "$marker" | sort)

if [ ${#slow[@]} -gt 0 ]; then
    echo "Slow inputs, not crashes (replayed alone they end without error, only beyond the limit):"
    printf '  %s\n' "${slow[@]}"
fi
if [ ${#failures[@]} -gt 0 ]; then
    echo "Findings:"
    printf '  %s\n' "${failures[@]}"
    exit 1
fi
echo "No crashes, memory overruns, leaks or hangs. (libFuzzer's exit status: $status)"

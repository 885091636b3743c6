#!/usr/bin/env bash
# The order a newcomer follows, on a fresh clone of this working tree's HEAD with nothing built:
# ./run.sh, until its first frame-rate line, then ended with Escape (status 0); then ./test.sh as
# far as its configuration (--configure-only), after which both test build folders must have the
# tests on and list them, and the clone must be as clean as it was cloned.
#   scripts/fresh-clone-check.sh
# Environment: E2E_KEEP=1 keeps the clone and the outputs.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/setup.sh" test
work=$(mktemp -d)
clone=$work/clone
git clone -q --no-hardlinks "$here" "$clone"
export ROBOTNAV=$clone/build/robotnav ROBOTNAV_SOURCE=$clone
# The private X server, fail, note, wait_window, key_hold, wait_exit.
source "$here/tests/e2e/lib.sh"
trap 'e2e_cleanup; [ -n "${E2E_KEEP:-}" ] && echo "kept: $work" >&2 || rm -rf "$work"' EXIT

note "./run.sh in $clone"
start=$SECONDS
(cd "$clone" && exec ./run.sh >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr") &
ROBOTNAV_PID=$!
# The first run installs what is missing and builds: minutes on a small machine.
for ((i = 0; i < 9000; i++)); do
    [ "$(report_count)" -ge 1 ] && break
    kill -0 "$ROBOTNAV_PID" 2>/dev/null ||
        fail "./run.sh ended before a frame-rate line: $(tail -n 5 "$E2E_DIR/stderr")"
    sleep 0.1
done
[ "$(report_count)" -ge 1 ] || fail "no frame-rate line from ./run.sh in 15 minutes"
note "first frame-rate line after $((SECONDS - start)) s"
wait_window
key_hold Escape 0.5
wait_exit 20
[ "$EXIT_STATUS" -eq 0 ] || fail "./run.sh ended with status $EXIT_STATUS after Escape"

note "./test.sh --configure-only"
(cd "$clone" && ./test.sh --configure-only) || fail "./test.sh --configure-only failed"
for folder in build build-sanitize; do
    grep -qx 'ROBOTNAV_TESTS:BOOL=ON' "$clone/$folder/CMakeCache.txt" ||
        fail "$folder: the tests are not on after ./run.sh and ./test.sh"
    list=$(ctest --test-dir "$clone/$folder" -N)
    listed=$(sed -n 's/^Total Tests: //p' <<<"$list")
    [ "${listed:-0}" -gt 0 ] || fail "$folder: ctest lists no test"
    grep -q ' e2e\.startup$' <<<"$list" ||
        fail "$folder: ctest does not list the end-to-end tests"
    note "$folder: $listed tests listed"
done
dirty=$(git -C "$clone" status --porcelain)
[ -z "$dirty" ] || fail "the clone is not clean after ./run.sh and ./test.sh: $dirty"
echo "fresh-clone-check: ok ($((SECONDS - start)) s)"

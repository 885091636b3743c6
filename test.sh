#!/usr/bin/env bash
# Sets up everything and runs every test, twice: in the sanitized build (AddressSanitizer +
# UndefinedBehaviorSanitizer, unit tests and the end-to-end tests against the sanitized program,
# preset "sanitize", build-sanitize/) and in the plain one (preset "test", build-test/). GL unit
# tests use a virtual X display started here; each end-to-end script starts its own. Both builds'
# tests run even when the first build's fail; it ends with a line giving both verdicts, and fails
# when either does. A build in which no test runs fails.
#   ./test.sh                    all of it
#   ./test.sh CTEST_ARGUMENT...  the tests those select in both builds, e.g. ./test.sh -R e2e.startup
#   ./test.sh --configure-only   sets up and configures both build folders, builds and runs nothing
# JOBS (default: the number of cores) sets how many compilers and tests run at once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
jobs=${JOBS:-$(nproc)}
[ "${1:-}" != --configure-only ] || [ $# -eq 1 ] || { echo "usage: $0 [--configure-only | CTEST_ARGUMENT...]" >&2; exit 2; }

source scripts/helper-processes.sh
work=$(mktemp -d)
trap 'stop_group; stop_virtual_display; rm -rf "$work"' EXIT
end_on_signals

scripts/setup.sh test
# The presets set every option, whatever another command left in the folders' caches.
for preset in sanitize test; do cmake --preset "$preset" >/dev/null; done
[ "${1:-}" != --configure-only ] || exit 0
for preset in sanitize test; do run_group cmake --build --preset "$preset" -j "$jobs"; done

# One virtual X display for every test that needs a window or a GL context.
start_virtual_display "$work" test.sh

# Both builds' tests run whatever the first gives, and both verdicts are reported at the end.
sanitized=0
echo "== sanitized build"
run_group ctest --preset sanitize -j "$jobs" "$@" || sanitized=$?
plain=0
echo "== plain build"
run_group ctest --preset test -j "$jobs" "$@" || plain=$?
verdict() { if [ "$1" -eq 0 ]; then echo passed; else echo "FAILED (ctest status $1)"; fi; }
echo "== sanitized build: $(verdict "$sanitized"); plain build: $(verdict "$plain")"
exit $((sanitized != 0 ? sanitized : plain))

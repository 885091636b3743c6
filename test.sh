#!/usr/bin/env bash
# Sets up everything and runs every test, twice: in a sanitized build (AddressSanitizer +
# UndefinedBehaviorSanitizer, unit tests and the end-to-end tests against the sanitized program)
# and in the plain build. GL unit tests use a virtual X display started here; each end-to-end
# script starts its own. Ends with ctest's summary of the plain build; a build in which no test
# runs fails.
#   ./test.sh                    all of it
#   ./test.sh --configure-only   sets up and configures both build folders, builds and runs nothing
# JOBS (default: the number of cores) sets how many compilers and tests run at once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
jobs=${JOBS:-$(nproc)}
case ${1:-} in
    "" | --configure-only) ;;
    *) echo "usage: $0 [--configure-only]" >&2; exit 2 ;;
esac

scripts/setup.sh test
# The tests are turned on whatever ./run.sh or another command left in the folders' caches.
scripts/configure.sh build RelWithDebInfo TESTS
scripts/configure.sh build-sanitize Debug TESTS SANITIZE
[ "${1:-}" != --configure-only ] || exit 0
cmake --build build -j "$jobs"
cmake --build build-sanitize -j "$jobs"

# One virtual X display for every test that needs a window or a GL context.
source scripts/virtual-display.sh
work=$(mktemp -d)
trap 'stop_virtual_display; rm -rf "$work"' EXIT
start_virtual_display "$work" test.sh

export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== sanitized build"
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"
echo "== plain build"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

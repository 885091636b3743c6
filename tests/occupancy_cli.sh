#!/usr/bin/env bash
# robotnav-map as a user runs it: its options, its output read back with ImageMagick, and a table
# of failures, each with its message on stderr, exit status 2 and nothing written (an existing
# OUTPUT left as it was, no temporary file left beside it).
#   tests/occupancy_cli.sh PROGRAM
set -euo pipefail
program=${1:?usage: $0 PROGRAM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run ARGS...: runs the program, keeping its status, stdout and stderr.
run() {
    status=0
    "$program" "$@" >out.txt 2>err.txt || status=$?
}

# grey FILE: the PNG's pixels as grey levels, one row a line, top row first.
grey() {
    local width
    width=$(identify -format '%w' "$1")
    convert "$1" -depth 8 gray:- | od -An -v -tu1 -w"$width" | awk '{$1 = $1; print}'
}

# A 4x2 grey map: dark, 89, 90 and 205 (unknown), light.
printf 'P2\n4 2\n255\n0 89 90 205\n206 255 0 255\n' >floor.pgm
printf 'image: floor.pgm\nresolution: 0.05\norigin: [0.0, 0.0, 0.0]\nnegate: 0\n' >floor.yaml

run --help
[ "$status" -eq 0 ] || fail "--help: status $status"
grep -q '^usage: robotnav-map \[--unknown blocked|free\] INPUT OUTPUT.png$' out.txt ||
    fail "--help: no usage line"
run --version
[ "$status" -eq 0 ] && grep -q '^robotnav-map [0-9]' out.txt || fail "--version: $(cat out.txt)"

run floor.pgm map.png
[ "$status" -eq 0 ] || fail "conversion: status $status: $(cat err.txt)"
[ "$(grey map.png)" = "$(printf '255 255 255 255\n0 0 255 0')" ] || fail "map: $(grey map.png)"
grep -q '^map.png: 4 x 2, 62.5% blocked, 25.0% unknown (read as blocked)$' out.txt ||
    fail "summary: $(cat out.txt)"
[ ! -s err.txt ] || fail "an image alone gives a notice: $(cat err.txt)"

run --unknown free floor.yaml map.png
[ "$status" -eq 0 ] || fail "--unknown free: status $status: $(cat err.txt)"
[ "$(grey map.png)" = "$(printf '255 255 0 0\n0 0 255 0')" ] || fail "unknown free: $(grey map.png)"
[ "$(wc -l <err.txt)" -eq 1 ] && grep -q 'resolution and origin do not apply' err.txt ||
    fail "the notice, once: $(cat err.txt)"
run --unknown=blocked -- floor.yaml map.png
[ "$(grey map.png)" = "$(printf '255 255 255 255\n0 0 255 0')" ] || fail "unknown=blocked"

# Failures: arguments, then the message expected on stderr (a fixed string).
printf 'image: floor.pgm\nfree_thresh: 0.7\n' >order.yaml
printf 'image: floor.pgm\noccupied_thresh: 2\n' >range.yaml
printf 'image: gone.pgm\n' >gone.yaml
printf 'resolution: 0.05\n' >noimage.yaml
printf 'image: [floor.pgm\n' >broken.yaml
printf 'P5\n300 300\n255\n\000\000' >cut.pgm
mkfifo pipe.pgm
failures=(
    "|needs an INPUT and an OUTPUT"
    "floor.pgm|needs an INPUT and an OUTPUT"
    "floor.pgm map.png extra.png|one INPUT and one OUTPUT, not more"
    "--unknown|--unknown needs a value"
    "--unknown maybe floor.pgm map.png|--unknown is blocked or free, not 'maybe'"
    "--colour floor.pgm map.png|unknown option '--colour'"
    "missing.pgm map.png|robotnav-map: missing.pgm: No such file or directory"
    "cut.pgm map.png|robotnav-map: cut.pgm: file truncated: its pixel data ends early"
    "pipe.pgm map.png|robotnav-map: pipe.pgm: not a regular file but a pipe"
    "order.yaml map.png|robotnav-map: order.yaml: free_thresh 0.7 is above occupied_thresh 0.65"
    "range.yaml map.png|robotnav-map: range.yaml: occupied_thresh 2 is outside 0..1"
    "gone.yaml map.png|robotnav-map: gone.pgm (the image of gone.yaml): No such file or directory"
    "noimage.yaml map.png|robotnav-map: noimage.yaml: no image key"
    "broken.yaml map.png|robotnav-map: broken.yaml: not YAML: line "
    "floor.pgm nowhere/map.png|robotnav-map: nowhere/map.png: cannot create a file beside it"
    "floor.pgm .|robotnav-map: .: cannot put it in place"
)
for row in "${failures[@]}"; do
    IFS='|' read -r args expected <<<"$row"
    printf 'kept' >map.png
    read -r -a argv <<<"$args"
    run "${argv[@]}"
    [ "$status" -eq 2 ] || fail "$args: status $status, not 2"
    grep -qF -- "$expected" err.txt || fail "$args: stderr is '$(cat err.txt)', not '$expected'"
    [ ! -s out.txt ] || fail "$args: stdout holds $(cat out.txt)"
    [ "$(cat map.png)" = kept ] || fail "$args: the existing output was changed"
    leftovers=$(find . -name '*.png.*' -o -name '..??????')
    [ -z "$leftovers" ] || fail "$args: left $leftovers"
done
echo "robotnav-map: options, output and ${#failures[@]} failures as expected"

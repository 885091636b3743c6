#!/usr/bin/env bash
# scripts/map-rays.sh's verdicts: the bundled map lets the longest ray take its 200 samples (0),
# a longer demand fails the map (1), and what cannot be measured says why with status 2: a
# file that is no image, and a machine without ImageMagick.
#   tests/map_rays.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR}
script=$source_dir/scripts/map-rays.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

printf 'no image' >"$work/text.jpg"
# A PATH holding what the script needs but ImageMagick.
mkdir "$work/bin"
for tool in bash od awk; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done

# PATH for the run, arguments, the status expected, and a fixed string expected on its output.
cases=(
    "$PATH|$source_dir/maps/sensors.jpg|0|longest 200, shortest 200"
    "$PATH|$source_dir/maps/sensors.jpg 201|1|map-rays: the longest ray from the start takes 200 samples, fewer than 201"
    "$PATH|$work/text.jpg|2|map-rays: cannot read the map $work/text.jpg"
    "$work/bin|$source_dir/maps/sensors.jpg|2|map-rays: needs ImageMagick's identify to read the map"
)
for row in "${cases[@]}"; do
    IFS='|' read -r path args expected_status expected <<<"$row"
    read -r -a argv <<<"$args"
    status=0
    PATH=$path bash "$script" "${argv[@]}" >"$work/out.txt" 2>&1 || status=$?
    [ "$status" -eq "$expected_status" ] || fail "$args: status $status, not $expected_status"
    grep -qF -- "$expected" "$work/out.txt" || fail "$args: '$(cat "$work/out.txt")'"
done
echo "map-rays: ${#cases[@]} verdicts as expected"

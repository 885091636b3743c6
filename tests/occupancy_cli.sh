#!/usr/bin/env bash
# robotnav-map as a user runs it: its options, its output read back with ImageMagick, the kinds
# of OUTPUT (links, pipes, devices, standard output), and tables of failures, each with its
# message on stderr, its exit status and nothing written (an existing OUTPUT and every input left
# as they were, no temporary file left beside them), signals among them.
#   tests/occupancy_cli.sh PROGRAM VERSION
set -euo pipefail
program=${1:?usage: $0 PROGRAM VERSION}
version=${2:?usage: $0 PROGRAM VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run ARGS...: runs the program, keeping its status, stdout and stderr; stdout is appended to
# the file $into instead when it is set, or closed when that is "closed".
run() {
    status=0
    : >out.txt
    if [ "${into:-}" = closed ]; then
        "$program" "$@" >&- 2>err.txt || status=$?
    else
        "$program" "$@" >>"${into:-out.txt}" 2>err.txt || status=$?
    fi
}

# leftovers: fails naming any temporary file left in the scratch folder.
leftovers() {
    local left
    left=$(find "$work" -name '*.png.*' -o -name '..??????')
    [ -z "$left" ] || fail "$1: left $left"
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
[ "$(head -n 1 out.txt)" = 'usage: robotnav-map [OPTION...] INPUT OUTPUT.png' ] ||
    fail "--help: no usage line"
cp out.txt help.txt
run -h
[ "$status" -eq 0 ] && cmp -s out.txt help.txt || fail "-h is not --help"
run --version
[ "$status" -eq 0 ] && [ "$(cat out.txt)" = "robotnav-map $version" ] ||
    fail "--version: $(cat out.txt)"

umask 027
run floor.pgm map.png
[ "$status" -eq 0 ] || fail "conversion: status $status: $(cat err.txt)"
[ "$(stat -c %a map.png)" = 640 ] || fail "map.png has mode $(stat -c %a map.png), not 640"
[ "$(grey map.png)" = "$(printf '255 255 255 255\n0 0 255 0')" ] || fail "map: $(grey map.png)"
grep -q '^map.png: 4 x 2, 62.5% blocked, 25.0% unknown (read as blocked)$' out.txt ||
    fail "summary: $(cat out.txt)"
[ ! -s err.txt ] || fail "an image alone gives a notice: $(cat err.txt)"
cp map.png ref.png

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
ln -s loop-back.png loop.png
ln -s loop.png loop-back.png
ln -s nowhere/map.png dangling.png
# A copy of /dev/full where device nodes can be made, otherwise the node itself (which is only
# written to), reached through a link.
full=/dev/full
mknod full c 1 7 2>/dev/null && full=$work/full
ln -s "$full" full.png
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
    "floor.pgm loop.png|robotnav-map: loop.png: cannot follow it: Too many levels of symbolic links"
    "floor.pgm dangling.png|robotnav-map: dangling.png: it links to nowhere/map.png: cannot create a file beside it: No such file or directory"
    "floor.pgm full.png|robotnav-map: full.png: cannot write: No space left on device"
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
    leftovers "$args"
done
[ -L loop.png ] && [ -L dangling.png ] && [ -c "$full" ] || fail "a refused OUTPUT was replaced"

# OUTPUT that is one of the files read, by whatever name, is refused before anything is written:
# arguments, the file standard output is appended to (none: "-"), and the message expected.
ln floor.pgm hard.pgm
ln -s floor.pgm image-link.png
ln -s floor.yaml yaml-link.png
inputs=$(cat floor.pgm floor.yaml)
same_input=(
    "floor.pgm floor.pgm|-|robotnav-map: floor.pgm: the same file as the input floor.pgm, which it would overwrite"
    "floor.pgm hard.pgm|-|robotnav-map: hard.pgm: the same file as the input floor.pgm, which"
    "floor.pgm image-link.png|-|robotnav-map: image-link.png: the same file as the input floor.pgm, which"
    "floor.pgm -|floor.pgm|robotnav-map: standard output: the same file as the input floor.pgm, which"
    "floor.yaml yaml-link.png|-|robotnav-map: yaml-link.png: the same file as the input floor.yaml, which"
    "floor.yaml ./floor.pgm|-|robotnav-map: ./floor.pgm: the same file as floor.pgm (the image of floor.yaml), which it would overwrite"
    "floor.yaml hard.pgm|-|robotnav-map: hard.pgm: the same file as floor.pgm (the image of floor.yaml), which"
    "floor.yaml -|hard.pgm|robotnav-map: standard output: the same file as floor.pgm (the image of floor.yaml), which"
)
for row in "${same_input[@]}"; do
    IFS='|' read -r args into expected <<<"$row"
    [ "$into" != - ] || into=
    read -r -a argv <<<"$args"
    run "${argv[@]}"
    into=
    [ "$status" -eq 2 ] || fail "$args: status $status, not 2"
    grep -qF -- "$expected" err.txt || fail "$args: stderr is '$(cat err.txt)', not '$expected'"
    [ ! -s out.txt ] || fail "$args: stdout holds $(cat out.txt)"
    [ "$(cat floor.pgm floor.yaml)" = "$inputs" ] || fail "$args: an input was changed"
    [ -L image-link.png ] && [ -L yaml-link.png ] || fail "$args: a link was replaced"
    leftovers "$args"
done

# Standard output that cannot be written (full, closed), wherever the program writes to it, is
# said once with exit status 1: arguments, standard output, the message, and what map.png then
# holds (the summary line is lost, not the PNG).
lost_output=(
    "--help|/dev/full|No space left on device|kept"
    "-h|closed|Bad file descriptor|kept"
    "--version|/dev/full|No space left on device|kept"
    "floor.pgm -|/dev/full|No space left on device|kept"
    "floor.pgm -|closed|Bad file descriptor|kept"
    "floor.pgm map.png|/dev/full|No space left on device|ref.png"
    "floor.pgm map.png|closed|Bad file descriptor|ref.png"
)
for row in "${lost_output[@]}"; do
    IFS='|' read -r args into expected holds <<<"$row"
    printf 'kept' >map.png
    printf 'kept' >kept
    read -r -a argv <<<"$args"
    run "${argv[@]}"
    into=
    [ "$status" -eq 1 ] || fail "$args >$into: status $status, not 1"
    [ "$(cat err.txt)" = "robotnav-map: standard output: cannot write: $expected" ] ||
        fail "$args >$into: stderr is '$(cat err.txt)'"
    cmp -s map.png "$holds" || fail "$args >$into: map.png is not $holds"
    leftovers "$args"
done

# Where each kind of OUTPUT leads, the PNG arrives whole (the bytes of ref.png), what OUTPUT
# names stays what it was, and the summary goes to standard error when the PNG takes standard
# output. same FILE: FILE holds the PNG.
same() {
    cmp -s "$1" ref.png || fail "$1 does not hold the PNG"
}
mkdir linked there
printf 'kept' >target.png
ln -s target.png link.png
run floor.pgm link.png
[ "$status" -eq 0 ] && [ -L link.png ] || fail "a link to a file: status $status, or the link gone"
same target.png
ln -s ../there/new.png linked/link.png
run floor.pgm linked/link.png
[ "$status" -eq 0 ] && [ -L linked/link.png ] || fail "a link to nothing yet: status $status"
same there/new.png
mkfifo pipe.png
cat pipe.png >piped.png &
run floor.pgm pipe.png
wait $!
[ "$status" -eq 0 ] && [ -p pipe.png ] || fail "a pipe: status $status, or the pipe gone"
same piped.png
grep -q '^pipe.png: 4 x 2' out.txt || fail "a pipe: summary '$(cat out.txt)'"
"$program" floor.pgm - 2>err.txt | cat >standard.png || fail "-: $(cat err.txt)"
same standard.png
grep -q '^standard output: 4 x 2, 62.5% blocked' err.txt || fail "-: stderr '$(cat err.txt)'"
ln -s /dev/stdout standard-link.png
"$program" floor.pgm standard-link.png 2>err.txt | cat >through.png || fail "a link to /dev/stdout"
same through.png
grep -q '^standard-link.png: 4 x 2' err.txt || fail "a link to /dev/stdout: '$(cat err.txt)'"
printf 'kept' >redirected.png
"$program" floor.pgm standard-link.png >redirected.png 2>err.txt ||
    fail "a link to /dev/stdout, a file: $(cat err.txt)"
same redirected.png
[ -L standard-link.png ] || fail "the link to /dev/stdout was replaced"
# Standard output a file since deleted, longer than the PNG: its link in /proc names it by a path
# that is no longer its own, so the PNG is written through the link, over the whole file.
head -c 1000 /dev/zero >deleted.png
exec 3<>deleted.png
rm deleted.png
"$program" floor.pgm standard-link.png >&3 2>err.txt || fail "a deleted file: $(cat err.txt)"
same /dev/fd/3
exec 3>&-
[ -z "$(find . -name 'deleted.png*')" ] || fail "a deleted file: $(find . -name 'deleted.png*')"
null=/dev/null
mknod null c 1 3 2>/dev/null && null=$work/null
run floor.pgm "$null"
[ "$status" -eq 0 ] && [ -c "$null" ] || fail "$null: status $status, or no longer a device"
leftovers "the kinds of OUTPUT"

# A signal that ends a conversion while its PNG is being written (a map of noise, slow to
# compress) leaves no temporary file and OUTPUT as it was, with the signal's own exit status;
# an ignored signal stays ignored. Signal, how it is handed down, the status expected.
head -c 16000000 /dev/urandom | { printf 'P5\n4000 4000\n255\n' && cat; } >noise.pgm
signals=("HUP|default|129" "INT|default|130" "TERM|default|143" "HUP|ignore|0")
for row in "${signals[@]}"; do
    IFS='|' read -r signal how expected <<<"$row"
    printf 'kept' >map.png
    env --"$how"-signal="$signal" "$program" noise.pgm map.png >out.txt 2>err.txt &
    pid=$!
    until compgen -G 'map.png.??????' >/dev/null; do
        kill -0 "$pid" 2>/dev/null || fail "$signal: it ended before its temporary file was seen"
        sleep 0.01
    done
    kill -s "$signal" "$pid"
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    [ "$status" -eq "$expected" ] || fail "$signal ($how): status $status, not $expected"
    if [ "$expected" -eq 0 ]; then
        [ "$(identify -format '%w %h' map.png)" = '4000 4000' ] || fail "$signal ignored: no map"
    else
        [ "$(cat map.png)" = kept ] || fail "$signal: the existing output was changed"
    fi
    leftovers "$signal"
done

# Names from outside reach stderr quoted: control bytes as escapes, on one line, and a very long
# name cut with its length said; a letter beyond ASCII stays as it is. Each row: the image as the
# YAML file writes it (with YAML's own escapes), then the name as the message must show it.
long=$(head -c 1000000 /dev/zero | tr '\0' n)
written=('esc\e[2J bell\a' 'new\nline' 'carte-é' "$long")
shown=('esc\x1b[2J bell\x07' 'new\x0aline' 'carte-é' "${long:0:120}... (1000000 bytes)")
for i in "${!written[@]}"; do
    what=${shown[i]:0:40}
    printf 'image: "%s"\n' "${written[i]}" >named.yaml
    run named.yaml named.png
    [ "$status" -eq 2 ] || fail "name $what: status $status"
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "name $what: $(wc -l <err.txt) lines on stderr"
    [ "$(wc -c <err.txt)" -lt 400 ] || fail "name $what: $(wc -c <err.txt) bytes on stderr"
    grep -qF "robotnav-map: ${shown[i]} (the image of named.yaml): " err.txt ||
        fail "name $what: $(head -c 300 err.txt)"
done

echo "robotnav-map: options, kinds of output, signals and $((${#failures[@]} + ${#same_input[@]} + ${#lost_output[@]})) failures as expected"

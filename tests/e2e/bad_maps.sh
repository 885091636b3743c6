# Odd, damaged and unreadable maps as "sensors.jpg". Each one either loads, and robotnav prints
# the map's true picture and goes on running, or is refused: one line "Can't load sensor image
# file 'sensors.jpg': REASON" on stderr, nothing on stdout, and an abort (SIGABRT). Nothing else
# may happen: no other signal, no hang, no partial picture.
source "$(dirname "$0")/lib.sh"

fx=$E2E_DIR/fixtures
mkdir -p "$fx"
# The decoder tests' images: the formats that are refused, and the largest edge and one more.
bash "$ROBOTNAV_SOURCE/tests/make-fixtures.sh" "$fx/stock" >/dev/null
# Lets ImageMagick decode those long images.
export MAGICK_CONFIGURE_PATH=$fx/stock/policy

say() { echo "-- $*" >&2; }

# ---- Fixture makers. Each is called with the path of the fixture to make first. One that
# makes a map which loads also writes the reference: PATH.ref, the pixels as 8-bit RGB, top row
# first, and PATH.size, "WIDTH HEIGHT". A lossless map's reference is the data it was written
# from; a JPEG's is ImageMagick's decode of it.

# samples FILE COUNT SEED LEVELS: COUNT pseudo-random bytes, each one of the numbers in LEVELS.
samples() {
    LC_ALL=C awk -v n="$2" -v s="$3" -v levels="$4" 'BEGIN {
        k = split(levels, level, " ")
        for (i = 0; i < n; i++) {
            s = (s * 1103515245 + 12345) % 2147483648
            printf "%c", level[1 + int(s / 65536) % k] + 0
        }
    }' >"$1"
}

# Blue 127 is free and 128 blocked: both occur in every lossless map, and 64 colours at most,
# so that a palette holds them all.
LEVELS='0 127 128 255'

# lossless PATH WxH KIND FORMAT ARGS...: a map of pseudo-random pixels written by ImageMagick as
# FORMAT (e.g. PNG24) from raw data of KIND (rgb, rgba, gray or rgb16), with ARGS.
lossless() {
    local file=$1 w=${2%x*} h=${2#*x} kind=$3 fmt=$4 raw=$1.raw
    local n=$((w * h))
    shift 4
    case $kind in
        rgb)
            samples "$raw" $((n * 3)) "$n" "$LEVELS"
            cp "$raw" "$file.ref"
            ;;
        rgba)
            # Alpha is ignored: fully transparent pixels keep their colour.
            samples "$raw.rgb" $((n * 3)) "$n" "$LEVELS"
            samples "$raw.a" "$n" 7 '0 255 90'
            paste -d ' ' <(od -An -v -tu1 -w3 "$raw.rgb") <(od -An -v -tu1 -w1 "$raw.a") |
                LC_ALL=C awk '{ printf "%c%c%c%c", $1 + 0, $2 + 0, $3 + 0, $4 + 0 }' >"$raw"
            cp "$raw.rgb" "$file.ref"
            ;;
        gray)
            samples "$raw" "$n" "$n" "$LEVELS"
            od -An -v -tu1 -w1 "$raw" | LC_ALL=C awk '{ printf "%c%c%c", $1 + 0, $1 + 0, $1 + 0 }' >"$file.ref"
            ;;
        rgb16)
            # Most significant byte first. The high bytes keep clear of the threshold, so that a
            # decoder that rounds to 8 bits and one that keeps the high byte agree.
            samples "$raw.hi" $((n * 3)) "$n" '0 100 160 255'
            samples "$raw.lo" $((n * 3)) 11 '0 77 128 200 255'
            paste -d ' ' <(od -An -v -tu1 -w1 "$raw.hi") <(od -An -v -tu1 -w1 "$raw.lo") |
                LC_ALL=C awk '{ printf "%c%c", $1 + 0, $2 + 0 }' >"$raw"
            cp "$raw.hi" "$file.ref"
            ;;
    esac
    local depth=8 format=$kind
    [ "$kind" = rgb16 ] && depth=16 format=rgb
    convert -size "${w}x$h" -depth "$depth" -endian MSB "$format:$raw" "$@" "$fmt:$file"
    echo "$w $h" >"$file.size"
}

# decoded_ref PATH: the reference of PATH from ImageMagick's decode (with libjpeg's exact
# integer transform, as robotnav's decoder uses).
decoded_ref() {
    identify -format '%w %h\n' "$1[0]" >"$1.size"
    convert -define jpeg:dct-method=islow "$1[0]" -depth 8 rgb:- >"$1.ref"
}

# blocks FILE WxH: raw RGB of 16-pixel squares in four colours, two blocked (blue 230 and 250)
# and two free (blue 30 and 20), far enough from the threshold for JPEG.
blocks() {
    LC_ALL=C awk -v w="${2%x*}" -v h="${2#*x}" 'BEGIN {
        split("200 60 30|20 90 230|240 240 20|10 10 250", colour, "|")
        for (y = 0; y < h; y++)
            for (x = 0; x < w; x++) {
                u = int(x / 16)
                v = int(y / 16)
                split(colour[1 + (3 * u + 5 * v + u * v) % 4], c, " ")
                printf "%c%c%c", c[1] + 0, c[2] + 0, c[3] + 0
            }
    }' >"$1"
}

# jpeg PATH WxH ARGS...: a JPEG of blocks, written with ARGS.
jpeg() {
    blocks "$1.raw" "$2"
    convert -size "$2" -depth 8 "rgb:$1.raw" "${@:3}" "JPEG:$1"
    decoded_ref "$1"
}

# JPEG markers: frame header, Huffman tables, start of scan, quantisation tables.
SOF0=192 DHT=196 SOS=218 DQT=219

# segment FILE MARKER: the offset of the first JPEG segment with that marker, found by walking
# the segments from the start.
segment() {
    od -An -v -tu1 "$1" | awk -v want="$2" '
        { for (i = 1; i <= NF; i++) b[n++] = $i }
        END {
            for (p = 2; p + 3 < n && b[p] == 255; p += 2 + b[p + 2] * 256 + b[p + 3])
                if (b[p + 1] == want) { print p; exit }
            exit 1
        }'
}

# base PATH: the JPEG the damaged ones are made from, a baseline 96 by 64 one.
base() { jpeg "$1" 96x64 -sampling-factor 1x1 -quality 95; }

# jpeg_cut PATH MARKER: the base JPEG cut 10 bytes into the first segment with MARKER.
jpeg_cut() {
    base "$1.whole"
    head -c $(($(segment "$1.whole" "$2") + 10)) "$1.whole" >"$1"
}

# jpeg_cut_scan PATH: the base JPEG cut halfway through its scan. libjpeg warns and decodes
# the blocks it lacks as zero, mid-grey (blue 128, blocked); ImageMagick's decode does the same.
jpeg_cut_scan() {
    base "$1.whole"
    local scan size
    scan=$(segment "$1.whole" $SOS)
    size=$(stat -c %s "$1.whole")
    head -c $(((scan + size) / 2)) "$1.whole" >"$1"
    # ImageMagick warns as libjpeg does.
    decoded_ref "$1" 2>/dev/null
}

# poke PATH OFFSET OCTAL...: writes the bytes (printf octal escapes) at OFFSET.
poke() {
    local file=$1 at=$2
    shift 2
    printf "$(printf '\\%s' "$@")" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}

# jpeg_bad_dqt PATH: the base JPEG with its first quantisation table numbered 15.
jpeg_bad_dqt() {
    base "$1"
    poke "$1" $(($(segment "$1" $DQT) + 4)) 017
}

# jpeg_claims PATH W H: the base JPEG whose frame header says W by H.
jpeg_claims() {
    base "$1"
    poke "$1" $(($(segment "$1" $SOF0) + 5)) $(be16 "$3") $(be16 "$2")
}

# be16 N: N as two octal bytes, most significant first.
be16() { printf '%03o %03o' $(($1 / 256)) $(($1 % 256)); }

# png_claims PATH W H: a small PNG whose header says W by H.
png_claims() {
    lossless "$1" 7x5 rgb PNG24
    poke "$1" 16 $(be32 "$2") $(be32 "$3")
}

# be32 N: N as four octal bytes, most significant first.
be32() { printf '%03o %03o %03o %03o' $(($1 >> 24)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)); }

# psd_claims PATH W H: a 40-byte PSD header, RGB at 8 bits, raw, with no pixels.
psd_claims() {
    {
        printf '8BPS\0\1\0\0\0\0\0\0\0\3'
        printf "$(printf '\\%s' $(be32 "$3") $(be32 "$2"))"
        printf '\0\010\0\3\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
    } >"$1"
}

# bmp_claims PATH W H: a lossless BMP whose header says W by H (the height stored bottom first).
bmp_claims() {
    lossless "$1" 7x5 rgb BMP3
    poke "$1" 18 $(le32 "$2") $(le32 "$3")
}

# le32 N: N as four octal bytes, least significant first.
le32() { printf '%03o %03o %03o %03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24)); }

# half PATH MAKER ARGS...: the map MAKER makes, cut to half its length.
half() {
    "$2" "$1.whole" "${@:3}"
    head -c $(($(stat -c %s "$1.whole") / 2)) "$1.whole" >"$1"
}

# jpeg_no_end PATH: the base JPEG without its end-of-image marker, the last two bytes.
jpeg_no_end() {
    base "$1.whole"
    head -c -2 "$1.whole" >"$1"
}

# fifo PATH: a named pipe that no one writes to.
fifo() { mkfifo "$1"; }

# sparse PATH SIZE: a file of SIZE bytes (truncate's units) that takes no room on disk.
sparse() { truncate -s "$2" "$1"; }

# matte_psd PATH: the decoder tests' 4 x 1 RGBA PSD whose greys lie over a white matte; its
# true colours are black, black, black and grey 228 (blocked).
matte_psd() {
    stock "$1" psd-rgba-matte.psd
    printf '\0\0\0\0\0\0\0\0\0\344\344\344' >"$1.ref"
    echo "4 1" >"$1.size"
}

# inflating_png PATH: the decoder tests' 1 x 1 black PNG with 512 MiB of zeros compressed after it.
inflating_png() {
    stock "$1" png-1x1-inflating.png
    printf '\0\0\0' >"$1.ref"
    echo "1 1" >"$1.size"
}

# tga_claims PATH W H: a 17-byte TGA header for an uncompressed 24-bit image of W by H, with no
# descriptor byte and no pixels.
tga_claims() {
    {
        printf '\0\0\2\0\0\0\0\0\0\0\0\0'
        printf "$(le16 "$2")$(le16 "$3")\\030"
    } >"$1"
}

# le16 N: N as two bytes, least significant first, in printf octal escapes.
le16() { printf '\\%03o\\%03o' $(($1 % 256)) $(($1 / 256)); }

# stock PATH NAME: one of the decoder tests' images; stock_map PATH NAME: one that loads.
stock() { cp "$fx/stock/$2" "$1"; }
stock_map() {
    stock "$1" "$2"
    decoded_ref "$1"
}

# text PATH, empty PATH, folder PATH, none PATH: no image at all.
text() { printf 'obstacles: none\nrobot: 1.5 1.5\n' >"$1"; }
empty() { : >"$1"; }
folder() { mkdir "$1"; }
none() { :; }

# link PATH TARGET: a symbolic link.
link() { ln -s "$2" "$1"; }

# locked PATH: a link to a file with no permissions at all.
locked() {
    printf 'P' >"$1.target"
    chmod 000 "$1.target"
    ln -s "$1.target" "$1"
}

# ---- The cases: a name, the maker and its arguments, and what robotnav does with it: "loads",
# or "refused" and the reason ("*" for any non-empty one: the decoders' own texts).
TOO_LARGE='image larger than 16384 pixels on a side'
TRUNCATED='file truncated: its pixel data ends early'
cases=(
    "missing file                | none                          | refused No such file or directory"
    "empty file                  | empty                         | refused *"
    "text file                   | text                          | refused *"
    "folder                      | folder                        | refused Is a directory"
    "link to /proc/self/mem      | link /proc/self/mem           | refused Input/output error"
    "dangling link               | link /nonexistent/sensors.jpg | refused No such file or directory"
    "JPEG cut in its DQT         | jpeg_cut $DQT                 | refused JPEG data with no image"
    "JPEG cut in its DHT         | jpeg_cut $DHT                 | refused *"
    "JPEG cut in its scan        | jpeg_cut_scan                 | refused $TRUNCATED"
    "JPEG without its end        | jpeg_no_end                   | refused $TRUNCATED"
    "JPEG cut in half            | half jpeg 320x240 -quality 90 | refused $TRUNCATED"
    "PNG cut in half             | half lossless 59x61 rgb PNG24 | refused $TRUNCATED"
    "BMP cut in half             | half lossless 61x59 rgb BMP3  | refused $TRUNCATED"
    "TGA cut in half             | half lossless 53x33 rgb TGA -compress None | refused $TRUNCATED"
    "TGA RLE cut in half         | half lossless 53x33 rgb TGA -compress RLE | refused $TRUNCATED"
    "PSD cut in half             | half lossless 39x27 rgb PSD -compress RLE | refused $TRUNCATED"
    "PGM cut in half             | half lossless 45x31 gray PGM  | refused $TRUNCATED"
    "JPEG claiming 16384x16384   | jpeg_claims 16384 16384       | refused $TRUNCATED"
    "PNG claiming 16384x16384    | png_claims 16384 16384        | refused $TRUNCATED"
    "BMP claiming 16384x16384    | bmp_claims 16384 16384        | refused $TRUNCATED"
    "TGA claiming 16384x16384    | tga_claims 16384 16384        | refused $TRUNCATED"
    "PSD claiming 16384x16384    | psd_claims 16384 16384        | refused $TRUNCATED"
    "PNG 1x1 inflating 512 MiB   | inflating_png                 | loads"
    "PSD RGBA over a white matte | matte_psd                     | loads"
    "JPEG CMYK                   | stock_map jpeg-cmyk.jpg       | loads"
    "FIFO with no writer         | fifo                          | refused not a regular file but a pipe"
    "link to /dev/zero           | link /dev/zero                | refused not a regular file but a character device"
    "link to /dev/urandom        | link /dev/urandom             | refused not a regular file but a character device"
    "sparse file of 2.6 GB       | sparse 2600M                  | refused file of 2726297600 bytes, longer than any map (2147483647 bytes at most)"
    "JPEG with a bad DQT         | jpeg_bad_dqt                  | refused *"
    "JPEG claiming 20000x16384   | jpeg_claims 20000 16384       | refused $TOO_LARGE"
    "JPEG claiming 65535x65535   | jpeg_claims 65535 65535       | refused *"
    "PNG claiming 100000x100000  | png_claims 100000 100000      | refused $TOO_LARGE"
    "TGA claiming 65535x65535    | tga_claims 65535 65535        | refused $TOO_LARGE"
    "TGA claiming 16385x1        | tga_claims 16385 1            | refused $TOO_LARGE"
    "PNG 16385x1                 | stock png-16385x1.png         | refused $TOO_LARGE"
    "JPEG 1x16385                | stock jpeg-1x16385.jpg        | refused $TOO_LARGE"
    "PNG 16384x1                 | stock_map png-16384x1.png     | loads"
    "JPEG 1x16384                | stock_map jpeg-1x16384.jpg    | loads"
    "PNG 1x1                     | lossless 1x1 rgb PNG24        | loads"
    "PNG 59x61                   | lossless 59x61 rgb PNG24      | loads"
    "PNG 61x1                    | lossless 61x1 rgb PNG24       | loads"
    "PNG 1x59                    | lossless 1x59 rgb PNG24       | loads"
    "PNG greyscale               | lossless 45x31 gray PNG -define png:color-type=0 | loads"
    "PNG RGBA                    | lossless 43x37 rgba PNG32     | loads"
    "PNG palette                 | lossless 47x29 rgb PNG8 -type Palette | loads"
    "PNG 16-bit                  | lossless 37x41 rgb16 PNG48    | loads"
    "PNG 16-bit interlaced       | lossless 37x41 rgb16 PNG48 -interlace PNG | loads"
    "JPEG progressive            | jpeg 80x48 -sampling-factor 2x2 -quality 90 -interlace Plane | loads"
    "BMP                         | lossless 61x59 rgb BMP3       | loads"
    "TGA, rows bottom first      | lossless 53x33 rgb TGA -flip -orient BottomLeft -compress RLE | loads"
    "PSD                         | lossless 39x27 rgb PSD -compress RLE | loads"
    "PGM                         | lossless 45x31 gray PGM       | loads"
    "PGM, plain text             | lossless 45x31 gray PGM -compress None | loads"
    "PPM 16-bit                  | lossless 37x41 rgb16 PPM      | loads"
    "PAM RGBA                    | lossless 43x37 rgba PAM       | loads"
    "GIF                         | stock other.gif               | refused *"
    "HDR                         | stock other.hdr               | refused *"
)
# Where this user is kept out of a file (not root), that refusal too.
locked "$fx/probe"
if ! cat "$fx/probe" >/dev/null 2>&1; then
    cases+=("unreadable file             | locked                        | refused Permission denied")
fi

# ---- Running one case.

PREFIX="Can't load sensor image file 'sensors.jpg': "
# What follows the picture: frame-rate lines, and collision lines when the robot starts on an
# obstacle, as it does on most of these maps.
AFTER_PICTURE='^(([0-9]+\.[0-9]|inf) frames/sec, [0-9]+\.[0-9]{2} ms/frame|COLLISION DETECTED!)$'
# Generous: a hang guard only.
TIMEOUT=30

# wait_running SECONDS: waits until stdout holds the picture and a line after it, and
# fails if robotnav ends first or takes longer.
wait_running() {
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        kill -0 "$ROBOTNAV_PID" 2>/dev/null ||
            fail "$name: ended while loading: $(head -c 300 "$E2E_DIR/stderr")"
        [ "$(wc -l <"$E2E_DIR/stdout")" -ge 61 ] && return 0
        sleep 0.1
    done
    fail "$name: no picture and line after it in ${1}s (stdout has $(wc -l <"$E2E_DIR/stdout") lines)"
}

# end_running: ends robotnav with SIGTERM; it must still have been running, and die of it.
end_running() {
    local status=0
    kill -TERM "$ROBOTNAV_PID" 2>/dev/null || fail "$name: ended by itself"
    wait "$ROBOTNAV_PID" || status=$?
    ROBOTNAV_PID=
    [ "$status" -eq 143 ] || fail "$name: exit status $status after SIGTERM, not 143"
}

for case in "${cases[@]}"; do
    IFS='|' read -r name make expected <<<"$case"
    read -r name <<<"$name"
    read -r -a words <<<"$make"
    read -r outcome reason <<<"$expected"
    say "$name"
    F=$fx/$(tr -c 'A-Za-z0-9\n' _ <<<"$name")
    "${words[0]}" "$F" "${words[@]:1}"

    if [ -L "$F" ] || [ -e "$F" ]; then
        start_robotnav "$F"
    else
        start_robotnav -
    fi

    if [ "$outcome" = loads ]; then
        read -r width height <"$F.size"
        want=$(rgb_picture "$F.ref" "$width" "$height")
        wait_running "$TIMEOUT"
        got=$(head -n 60 "$E2E_DIR/stdout")
        if [ "$got" != "$want" ]; then
            diff <(echo "$want") <(echo "$got") >&2 || true
            fail "$name: the picture is not the map's (expected <, printed >)"
        fi
        line=$(sed -n 61p "$E2E_DIR/stdout")
        [[ "$line" =~ $AFTER_PICTURE ]] || fail "$name: after the picture: '$line'"
        [ ! -s "$E2E_DIR/stderr" ] || fail "$name: stderr: $(head -c 300 "$E2E_DIR/stderr")"
        # Still running a few frames after its first.
        wait_more_reports 3
        end_running
    else
        wait_exit "$TIMEOUT"
        [ "$EXIT_STATUS" -eq 134 ] ||
            fail "$name: exit status $EXIT_STATUS, not 134 (SIGABRT); stderr: $(head -c 300 "$E2E_DIR/stderr")"
        [ ! -s "$E2E_DIR/stdout" ] ||
            fail "$name: stdout not empty: $(head -c 200 "$E2E_DIR/stdout")"
        message=$(cat "$E2E_DIR/stderr")
        [ "$(wc -l <"$E2E_DIR/stderr")" -eq 1 ] && [[ "$message" != *$'\n'* ]] ||
            fail "$name: stderr is not one line: $message"
        if [ "$reason" = "*" ]; then
            [[ "$message" == "$PREFIX"?* ]] || fail "$name: stderr: $message"
        else
            [ "$message" = "$PREFIX$reason" ] || fail "$name: stderr: '$message', not '$PREFIX$reason'"
        fi
        say "  refused: ${message#"$PREFIX"}"
    fi
done

echo "bad_maps: all checks passed"

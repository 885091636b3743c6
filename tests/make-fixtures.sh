#!/usr/bin/env bash
# Makes map images in every form the decoders take, from small raw pixel data, in OUTDIR:
#   tests/make-fixtures.sh OUTDIR           the images the decoder tests read
#   tests/make-fixtures.sh --seeds OUTDIR   the map fuzzer's seed corpus
# Each image is written by ImageMagick from raw pixel data made here (*.rgb, *.rgba, *.gray, 8 or
# 16 bits a sample, 16-bit samples most significant byte first). For a lossless format that raw
# data is the reference; for a JPEG the reference is ImageMagick's own decode of it (*.jpg.rgb).
# Widths are odd so that no RGB row is a multiple of 4 bytes long and chroma blocks are partial.
# Each image's header is checked afterwards: the tests count on these kinds of file.
#
# The seed corpus is the same images, bounded for the fuzzer (none larger than its 64 KiB inputs,
# the inflating PNG inflates to 4 MiB, not 512), without the raw references, and with more
# variants (grey with alpha, 1-bit, run-length BMP, PSD at 16 bits and with alpha, ...) and the
# hostile kinds the loader refuses or bounds: each format cut short, headers claiming
# 16384 x 16384 over a few bytes, a JPEG without its end marker. Since the fuzzer drives the
# robot from the last byte of its input, one map is also written with two different last bytes.
set -euo pipefail

seeds=
[ "${1:-}" != --seeds ] || { seeds=1; shift; }
[ $# -eq 1 ] || { echo "usage: $0 [--seeds] OUTDIR" >&2; exit 2; }
out=$1
tests=$(cd "$(dirname "$0")" && pwd)
convert=${CONVERT:-convert}
mkdir -p "$out"
cd "$out"

# raw FILE COUNT SEED [LOWBYTE]: COUNT pseudo-random bytes. With LOWBYTE set, COUNT 16-bit samples
# whose low byte is 0x80..0xFF, so that keeping the high byte and rounding give different values.
raw() {
    LC_ALL=C awk -v n="$2" -v s="$3" -v wide="${4:-}" 'BEGIN {
        for (i = 0; i < n; i++) {
            s = (s * 1103515245 + 12345) % 2147483648
            printf "%c", int(s / 65536) % 256
            if (wide != "") printf "%c", 128 + int(s / 256) % 128
        }
    }' >"$1"
}

# smooth FILE W H: an RGB picture of gradients crossed by two bars, the kind of picture JPEG is for.
smooth() {
    LC_ALL=C awk -v w="$2" -v h="$3" 'BEGIN {
        for (y = 0; y < h; y++)
            for (x = 0; x < w; x++) {
                bar = (x == 3 || y == 2) ? 1 : 0
                printf "%c%c%c", bar ? 20 : int(255 * x / (w - 1)), bar ? 30 : int(255 * y / (h - 1)),
                    bar ? 200 : int(128 + 100 * (x - y) / (w + h))
            }
    }' >"$1"
}

raw rgb-13x9.rgb $((13 * 9 * 3)) 1
raw rgb-7x5.rgb $((7 * 5 * 3)) 2
raw rgba-13x9.rgba $((13 * 9 * 4)) 3
raw gray-13x9.gray $((13 * 9)) 4
raw rgb16-13x9.rgb $((13 * 9 * 3)) 5 wide
raw rgba16-7x5.rgba $((7 * 5 * 4)) 6 wide
raw gray16-7x5.gray $((7 * 5)) 7 wide
smooth smooth-13x9.rgb 13 9
smooth smooth-7x5.rgb 7 5
# Full transparency and full opacity both occur in the alpha samples.
printf '\000' | dd of=rgba-13x9.rgba bs=1 seek=3 conv=notrunc status=none
printf '\377' | dd of=rgba-13x9.rgba bs=1 seek=7 conv=notrunc status=none

in8() { "$convert" -size "$1" -depth 8 "${@:2}"; }
in16() { "$convert" -size "$1" -depth 16 -endian MSB "${@:2}"; }

# JPEG: chroma subsampling 4:2:0, 4:4:4 and 4:2:2, progressive, and one-component grey.
in8 13x9 rgb:smooth-13x9.rgb -sampling-factor 2x2 -quality 85 jpeg-baseline-420.jpg
in8 13x9 rgb:rgb-13x9.rgb -sampling-factor 1x1 -quality 95 jpeg-baseline-444.jpg
in8 7x5 rgb:smooth-7x5.rgb -sampling-factor 2x1 -quality 90 jpeg-baseline-422.jpg
in8 13x9 rgb:smooth-13x9.rgb -sampling-factor 2x2 -quality 85 -interlace Plane jpeg-progressive-420.jpg
in8 13x9 gray:gray-13x9.gray -quality 90 jpeg-grey.jpg
in8 13x9 gray:gray-13x9.gray -quality 90 -interlace Plane jpeg-progressive-grey.jpg
# CMYK as print workflows write it, with the Adobe marker (its samples stored inverted).
in8 13x9 rgb:smooth-13x9.rgb -colorspace CMYK -quality 92 jpeg-cmyk.jpg
for jpeg in jpeg-baseline-420 jpeg-baseline-444 jpeg-baseline-422 jpeg-progressive-420 jpeg-grey \
    jpeg-progressive-grey; do
    "$convert" "$jpeg.jpg" -depth 8 "rgb:$jpeg.jpg.rgb"
done
"$convert" jpeg-cmyk.jpg -colorspace sRGB -depth 8 rgb:jpeg-cmyk.jpg.rgb

# PNG: grey, RGB, RGBA and palette at 8 bits, grey, RGB and RGBA at 16 bits.
in8 13x9 gray:gray-13x9.gray -define png:color-type=0 -define png:bit-depth=8 png-grey8.png
in16 7x5 gray:gray16-7x5.gray -define png:color-type=0 -define png:bit-depth=16 png-grey16.png
in8 13x9 rgb:rgb-13x9.rgb PNG24:png-rgb8.png
in8 13x9 rgba:rgba-13x9.rgba PNG32:png-rgba8.png
in8 13x9 rgb:rgb-13x9.rgb -type Palette PNG8:png-palette.png
in8 13x9 rgb:rgb-13x9.rgb -interlace PNG PNG24:png-interlaced.png
in16 13x9 rgb:rgb16-13x9.rgb PNG48:png-rgb16.png
in16 7x5 rgba:rgba16-7x5.rgba PNG64:png-rgba16.png

# BMP (rows stored bottom first, padded to 4 bytes), TGA plain and run-length, PSD.
in8 13x9 rgb:rgb-13x9.rgb BMP3:bmp-rgb24.bmp
in8 7x5 rgb:rgb-7x5.rgb -type Palette -compress None BMP3:bmp-palette.bmp
# ImageMagick writes a TGA's rows in the order it holds them and only records the orientation in
# the header, so a file whose rows are stored bottom first is written from flipped rows.
in8 13x9 rgb:rgb-13x9.rgb -orient TopLeft -compress None TGA:tga-topleft.tga
in8 7x5 rgb:rgb-7x5.rgb -flip -orient BottomLeft -compress RLE TGA:tga-rle-bottomleft.tga
in8 13x9 rgb:rgb-13x9.rgb -compress RLE PSD:psd-rle.psd
in8 7x5 rgb:rgb-7x5.rgb -compress None PSD:psd-raw.psd

# A PGM, read through libnetpbm.
in8 13x9 gray:gray-13x9.gray PGM:other.pgm

# Formats that maps are not read from.
in8 13x9 rgb:rgb-13x9.rgb GIF:other.gif
in8 13x9 rgb:rgb-13x9.rgb HDR:other.hdr

if [ -z "$seeds" ]; then
    # The largest edge a map may have, and one pixel more. ImageMagick's own policy may stop
    # short of these sizes; a policy file of ours lets it go that far.
    mkdir -p policy
    cat >policy/policy.xml <<'POLICY'
<policymap>
  <policy domain="resource" name="width" value="32KP"/>
  <policy domain="resource" name="height" value="32KP"/>
</policymap>
POLICY
    for edge in 16384 16385; do
        MAGICK_CONFIGURE_PATH=$PWD/policy "$convert" -size "${edge}x1" xc:'#204080' \
            PNG24:"png-${edge}x1.png"
        MAGICK_CONFIGURE_PATH=$PWD/policy "$convert" -size "1x${edge}" xc:'#204080' -quality 90 \
            "jpeg-1x${edge}.jpg"
        MAGICK_CONFIGURE_PATH=$PWD/policy "$convert" -size "${edge}x1" xc:'#204080' \
            -compress None TGA:"tga-${edge}x1.tga"
    done
fi

: >empty.bin

# A 1 x 1 PNG with compressed zeros after its one row: 512 MiB of them, or 4 MiB for the fuzzer.
bash "$tests/make-inflating-png.sh" png-1x1-inflating.png "$([ -n "$seeds" ] && echo 4 || echo 512)"

# A 4 x 1 RGBA PSD, raw: greys 20, 100, 188 and 250 at alpha 48, as stored over a white matte.
{
    printf '8BPS\0\1\0\0\0\0\0\0\0\4\0\0\0\1\0\0\0\4\0\010\0\3'
    printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
    for channel in r g b; do printf '\024\144\274\372'; done
    printf '\060\060\060\060'
} >psd-rgba-matte.psd

fail() {
    echo "$0: $*" >&2
    exit 1
}
# bytes FILE OFFSET COUNT: the file's bytes there, in decimal.
bytes() { od -An -tu1 -j"$2" -N"$3" "$1" | tr -s ' ' | sed 's/^ //; s/ $//'; }
# expect FILE OFFSET WANTED: the header bytes at OFFSET are WANTED.
expect() {
    local count got
    count=$(wc -w <<<"$3")
    got=$(bytes "$1" "$2" "$count")
    [ "$got" = "$3" ] || fail "$1: bytes at $2 are '$got', not '$3'"
}
# jpeg FILE INTERLACE SAMPLING COLOURSPACE, as ImageMagick reports them.
jpeg() {
    local got
    got=$("$convert" "$1" -format '%[interlace] %[jpeg:sampling-factor] %[colorspace]' info:)
    [ "$got" = "$2 $3 $4" ] || fail "$1 is '$got', not '$2 $3 $4'"
}
jpeg jpeg-baseline-420.jpg None 2x2,1x1,1x1 sRGB
jpeg jpeg-baseline-444.jpg None 1x1,1x1,1x1 sRGB
jpeg jpeg-baseline-422.jpg None 2x1,1x1,1x1 sRGB
jpeg jpeg-progressive-420.jpg JPEG 2x2,1x1,1x1 sRGB
jpeg jpeg-grey.jpg None 1x1 Gray
jpeg jpeg-progressive-grey.jpg JPEG 1x1 Gray
# PNG bit depth and colour type (0 grey, 2 RGB, 3 palette, 6 RGBA).
expect png-grey8.png 24 "8 0"
expect png-grey16.png 24 "16 0"
expect png-rgb8.png 24 "8 2"
expect png-rgba8.png 24 "8 6"
expect png-palette.png 24 "8 3"
expect png-interlaced.png 24 "8 2 0 0 1"
expect png-rgb16.png 24 "16 2"
expect png-rgba16.png 24 "16 6"
# BMP bits per pixel and compression (none).
expect bmp-rgb24.bmp 28 "24 0 0 0 0 0"
expect bmp-palette.bmp 28 "8 0 0 0 0 0"
# TGA image type (2 plain, 10 run-length), then bits per pixel and descriptor (0x20: top first).
expect tga-topleft.tga 2 "2"
expect tga-topleft.tga 16 "24 32"
expect tga-rle-bottomleft.tga 2 "10"
expect tga-rle-bottomleft.tga 16 "24 0"
jpeg jpeg-cmyk.jpg None 1x1,1x1,1x1,1x1 CMYK
expect jpeg-cmyk.jpg 4 "0 14 65 100 111 98 101"
# PSD channels (3), depth (8), colour mode (RGB); the compression follows the colour data.
expect psd-rle.psd 12 "0 3 0 0 0 9 0 0 0 13 0 8 0 3"
expect psd-raw.psd 12 "0 3 0 0 0 5 0 0 0 7 0 8 0 3"

[ -n "$seeds" ] || exit 0

# The fuzzer's further variants.
in8 13x9 gray:gray-13x9.gray -define png:color-type=4 -alpha set -channel A -evaluate set 60% \
    +channel png-grey-alpha.png
in8 13x9 gray:gray-13x9.gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1 \
    png-grey-1bit.png
in16 13x9 rgb:rgb16-13x9.rgb -interlace PNG PNG48:png-rgb16-interlaced.png
in8 13x9 rgba:rgba-13x9.rgba BMP:bmp-rgba32.bmp
in8 13x9 rgb:rgb-13x9.rgb -type Palette -compress RLE BMP3:bmp-rle8.bmp
in8 13x9 gray:gray-13x9.gray -monochrome BMP3:bmp-1bit.bmp
in8 13x9 gray:gray-13x9.gray -type Grayscale -compress None TGA:tga-grey.tga
in8 7x5 rgb:rgb-7x5.rgb -type Palette -compress None TGA:tga-palette.tga
in16 13x9 rgb:rgb16-13x9.rgb -compress None PSD:psd-rgb16.psd
in8 13x9 rgba:rgba-13x9.rgba -compress None PSD:psd-rgba.psd
in8 13x9 rgba:rgba-13x9.rgba -compress RLE PSD:psd-rgba-rle.psd

# Cut short: each format ends halfway through its pixels.
for name in jpeg-baseline-444.jpg png-rgb8.png bmp-rgb24.bmp tga-rle-bottomleft.tga psd-rle.psd; do
    head -c $(($(stat -c %s "$name") / 2)) "$name" >"cut-$name"
done
head -c -2 jpeg-baseline-420.jpg >jpeg-no-end.jpg

# poke FILE OFFSET OCTAL...: writes the bytes (printf octal escapes) at OFFSET.
poke() {
    local file=$1 at=$2
    shift 2
    printf "$(printf '\\%s' "$@")" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}
# Headers claiming 16384 x 16384 (0x4000) over the few bytes of a small map.
cp png-rgb8.png claims-huge.png
poke claims-huge.png 16 000 000 100 000 000 000 100 000
cp bmp-rgb24.bmp claims-huge.bmp
poke claims-huge.bmp 18 000 100 000 000 000 100 000 000
cp tga-topleft.tga claims-huge.tga
poke claims-huge.tga 12 000 100 000 100
cp psd-raw.psd claims-huge.psd
poke claims-huge.psd 14 000 000 100 000 000 000 100 000
# The JPEG's frame header follows its tables; its size is 5 bytes into the segment.
frame=$(LC_ALL=C grep -obUaP '\xff\xc0' jpeg-baseline-444.jpg | head -n 1 | cut -d: -f1)
cp jpeg-baseline-444.jpg claims-huge.jpg
poke claims-huge.jpg $((frame + 5)) 100 000 100 000

# The same map driven differently: the last byte holds keys and the number of steps.
cp png-rgb8.png png-rgb8-drive-forward.png
printf '\x75' >>png-rgb8-drive-forward.png   # "u" and "o", eight steps
cp png-rgb8.png png-rgb8-drive-turn.png
printf '\xf9' >>png-rgb8-drive-turn.png      # "u" and "l", released halfway

# Only maps: the raw references go.
rm -f ./*.rgb ./*.rgba ./*.gray

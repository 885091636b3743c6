#!/usr/bin/env bash
# Writes the map fuzzer's seed corpus into OUTDIR with ImageMagick's convert: small maps in every
# format and variant the decoders take (JPEG baseline, progressive, grey and subsampled; PNG
# grey, grey with alpha, RGB, RGBA, palette, 1-bit, 16-bit and interlaced; BMP, TGA and PSD in
# their common forms, PSD with alpha over its white matte, a PGM), plus a GIF, which the
# loader refuses, and the hostile kinds it refuses or bounds: each format cut short, headers
# claiming 16384 x 16384 over a few bytes, a JPEG without its end marker and a 1 x 1 PNG whose
# data inflates far past its one row.
#   scripts/make-fuzz-corpus.sh OUTDIR
#
# Each map is a dark floor with a blue wall just ahead of the robot's start at the centre and a
# blue pillar behind it, so the sensor fan and the axle meet both free and blocked cells. Since the
# fuzzer drives the robot from the last byte of its input, one map is also written with two
# different trailing bytes. The same convert writes the same bytes every time.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1
mkdir -p "$out"

FLOOR='rgb(30,40,20)'
WALL='rgb(200,210,255)'
PILLAR='rgb(90,60,128)'   # blue 128: the least blue that is blocked
NEAR='rgb(250,250,127)'   # blue 127: the most blue that is free

# seed NAME W H [FORMAT:] OPTIONS... : one seed file of the drawing at W x H pixels, written as
# FORMAT when it is given (the suffix decides otherwise).
seed() {
    local name=$1 w=$2 h=$3 format=
    shift 3
    case ${1:-} in *:) format=$1; shift ;; esac
    local cx=$((w / 2)) cy=$((h / 2))
    convert -size "${w}x${h}" "xc:$FLOOR" +antialias \
        -fill "$WALL" -draw "rectangle $((cx + 1)),$((cy - h / 4)) $((cx + 2)),$((cy + h / 4))" \
        -fill "$PILLAR" -draw "rectangle $((cx - 3)),$((cy - 1)) $((cx - 2)),$((cy + 1))" \
        -fill "$NEAR" -draw "point $((cx - 1)),$((cy + 2))" \
        -strip "$@" "$format$out/$name"
}

seed jpeg-baseline.jpg 32 32 -type TrueColor -interlace none -sampling-factor 1x1 -quality 90
seed jpeg-420.jpg 40 24 -type TrueColor -interlace none -sampling-factor 2x2 -quality 75
seed jpeg-progressive.jpg 32 32 -type TrueColor -interlace Plane -quality 85
seed jpeg-grey.jpg 24 24 -colorspace Gray -type Grayscale -quality 90
seed jpeg-cmyk.jpg 16 16 -colorspace CMYK -quality 90
seed jpeg-odd.jpg 13 7 -type TrueColor -interlace none -quality 60

seed png-grey.png 32 32 -colorspace Gray -define png:color-type=0 -define png:bit-depth=8
seed png-grey-1bit.png 20 12 -colorspace Gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1
seed png-grey-alpha.png 16 16 -depth 8 -colorspace Gray -alpha set -channel A -evaluate set 60% +channel \
    -define png:color-type=4
seed png-rgb.png 32 32 PNG24:
seed png-rgba.png 24 24 PNG32: -alpha set -channel A -evaluate set 70% +channel
seed png-palette.png 32 32 PNG8:
seed png-16bit.png 16 16 PNG48: -depth 16
seed png-16bit-rgba.png 12 12 PNG64: -alpha set -depth 16
seed png-interlaced.png 17 19 PNG24: -interlace PNG
seed png-1x1.png 1 1 PNG24:

seed bmp-24bit.bmp 32 32 BMP3: -type TrueColor
seed bmp-32bit.bmp 16 16 BMP: -alpha set
seed bmp-palette.bmp 21 9 BMP3: -type Palette
seed bmp-rle8.bmp 32 32 BMP3: -type Palette -compress RLE
seed bmp-1bit.bmp 24 8 BMP3: -monochrome

seed tga-rgb.tga 32 32 -type TrueColor -compress None
seed tga-rle.tga 32 32 -type TrueColor -compress RLE
seed tga-grey.tga 16 16 -colorspace Gray -type Grayscale -compress None
seed tga-palette.tga 16 16 -type Palette -compress None

seed psd-raw.psd 32 32 -depth 8 -type TrueColor -compress None
seed psd-rle.psd 32 32 -depth 8 -type TrueColor -compress RLE
seed psd-16bit.psd 8 8 -type TrueColor -depth 16 -compress None
seed psd-rgba.psd 16 8 -depth 8 -alpha set -channel A -evaluate set 20% +channel -compress None
seed psd-rgba-rle.psd 16 8 -depth 8 -alpha set -channel A -evaluate set 70% +channel -compress RLE
seed png-16bit-interlaced.png 9 7 PNG48: -depth 16 -interlace PNG
seed grey.pgm 16 16 -colorspace Gray

seed refused.gif 16 16

# Cut short: each format ends halfway through its pixels.
for name in jpeg-baseline.jpg png-rgb.png bmp-24bit.bmp tga-rle.tga psd-rle.psd; do
    head -c $(($(stat -c %s "$out/$name") / 2)) "$out/$name" >"$out/cut-$name"
done
head -c -2 "$out/jpeg-420.jpg" >"$out/jpeg-no-end.jpg"

# poke FILE OFFSET OCTAL...: writes the bytes (printf octal escapes) at OFFSET.
poke() {
    local file=$1 at=$2
    shift 2
    printf "$(printf '\\%s' "$@")" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}
# Headers claiming 16384 x 16384 (0x4000) over the few bytes of a small map.
cp "$out/png-rgb.png" "$out/claims-huge.png"
poke "$out/claims-huge.png" 16 000 000 100 000 000 000 100 000
cp "$out/bmp-24bit.bmp" "$out/claims-huge.bmp"
poke "$out/claims-huge.bmp" 18 000 100 000 000 000 100 000 000
cp "$out/tga-rgb.tga" "$out/claims-huge.tga"
poke "$out/claims-huge.tga" 12 000 100 000 100
cp "$out/psd-raw.psd" "$out/claims-huge.psd"
poke "$out/claims-huge.psd" 14 000 000 100 000 000 000 100 000
# The JPEG's frame header follows its tables; its size is 5 bytes into the segment.
frame=$(LC_ALL=C grep -obUaP '\xff\xc0' "$out/jpeg-baseline.jpg" | head -n 1 | cut -d: -f1)
cp "$out/jpeg-baseline.jpg" "$out/claims-huge.jpg"
poke "$out/claims-huge.jpg" $((frame + 5)) 100 000 100 000

# A 1 x 1 PNG whose data inflates to 4 MiB.
bash "$scripts/make-inflating-png.sh" "$out/png-1x1-inflating.png" 4

# The same map driven differently: the last byte holds keys and the number of steps.
cp "$out/png-rgb.png" "$out/png-rgb-drive-forward.png"
printf '\x75' >>"$out/png-rgb-drive-forward.png"   # "u" and "o", eight steps
cp "$out/png-rgb.png" "$out/png-rgb-drive-turn.png"
printf '\xf9' >>"$out/png-rgb-drive-turn.png"      # "u" and "l", released halfway

#!/usr/bin/env bash
# Writes a 1 x 1 RGB PNG whose image data goes on to inflate to about MIB mebibytes of zeros:
#   tests/make-inflating-png.sh OUTFILE MIB
# One final deflate block of fixed codes: a literal zero, then matches of 258 bytes at distance
# 1, 13 bits each, so that the stream repeats every 13 bytes (8 matches, 2064 bytes). The stream
# is not ended, nor its chunk's check value right: a reader that stops at the one row the
# header declares never comes to either.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OUTFILE MIB" >&2; exit 2; }
out=$1
units=$(($2 * 1024 * 1024 / 2064))
length=$((4 + 13 * units))
octal() { printf '\\%03o' "$@"; }
{
    printf '\211PNG\r\n\032\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\010\002\0\0\0\220\167\123\336'
    printf "$(octal $((length >> 24)) $((length >> 16 & 255)) $((length >> 8 & 255)) $((length & 255)))"
    printf 'IDAT\170\001\143\030'
} >"$out"
unit=$out.unit
printf '\005\243\140\024\214\202\121\060\012\106\301\050\030' >"$unit"
while [ "$(stat -c %s "$unit")" -lt $((13 * units)) ]; do
    cat "$unit" "$unit" >"$unit.2"
    mv "$unit.2" "$unit"
done
head -c $((13 * units)) "$unit" >>"$out"
rm "$unit"
printf '\0\0\0\0' >>"$out"

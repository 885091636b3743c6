#!/usr/bin/env bash
# Where robotnav-headless's --record goes: into what its path names, as a shell's redirection
# writes. A device stays a device (the full one refuses the run with its reason), a pipe with a
# reader gets the lines, a link leads to its target and stays a link; a record that would
# overwrite the drive file it replays, under any name, is refused; a refusal after the record was
# opened takes back only a file the run itself made.
source "$(dirname "$0")/headless_lib.sh"

MAP=$H_DIR/floor.png
make_map "$MAP" -size 60x60 xc:black
DRIVE=$H_DIR/drive.txt
printf '0 uo\n0.5 -\n1 -\n' >"$DRIVE"
RECORD=$(printf '# time keys\n0.00 uo\n0.50 -\n1.00 -\n')

# kind PATH: what is at PATH, by find's letter (f file, l link, c character device, p pipe).
kind() {
    find "$1" -maxdepth 0 -printf '%y\n'
}

# --- device nodes ----------------------------------------------------------------------------------
# Made in the scratch folder, as the system's own null and full devices; skipped where nodes
# cannot be made or opened (no CAP_MKNOD, a folder mounted nodev).
if mknod "$H_DIR/null" c 1 3 2>/dev/null && mknod "$H_DIR/full" c 1 7 2>/dev/null &&
    : 2>/dev/null >"$H_DIR/null"; then
    run_headless null --drive "$DRIVE" --record "$H_DIR/null" --out "$H_DIR/null-out" "$MAP"
    [ "$STATUS" -eq 0 ] || fail "a record into a null device: status $STATUS: $(cat "$H_DIR/null.stderr")"
    [ "$(kind "$H_DIR/null")" = c ] || fail "the null device became a $(kind "$H_DIR/null")"
    run_headless full --drive "$DRIVE" --record "$H_DIR/full" --out "$H_DIR/full-out" "$MAP"
    [ "$STATUS" -eq 2 ] && [ "$(cat "$H_DIR/full.stderr")" = \
        "robotnav-headless: can't write the record: $H_DIR/full: No space left on device" ] ||
        fail "a record into a full device: status $STATUS: $(cat "$H_DIR/full.stderr")"
    [ "$(kind "$H_DIR/full")" = c ] || fail "the full device became a $(kind "$H_DIR/full")"
    [ ! -e "$H_DIR/full-out" ] || fail "a refused record: the output folder was made"
    note "device nodes stay nodes"
else
    note "skipped: device nodes cannot be made or opened here"
fi

# --- a pipe --------------------------------------------------------------------------------------
# Held open for reading before the run, so that the record finds its reader without a race; what
# the run wrote is then in the pipe.
mkfifo "$H_DIR/pipe"
run_headless no-reader --drive "$DRIVE" --record "$H_DIR/pipe" --out "$H_DIR/no-reader" "$MAP"
[ "$STATUS" -eq 2 ] && [ "$(cat "$H_DIR/no-reader.stderr")" = \
    "robotnav-headless: can't write the record: $H_DIR/pipe: a pipe that no program reads" ] ||
    fail "a pipe without a reader: status $STATUS: $(cat "$H_DIR/no-reader.stderr")"
read_through_pipe=$(timeout 60 python3 - "$ROBOTNAV_HEADLESS" "$H_DIR" "$DRIVE" "$MAP" <<'EOF'
import os, subprocess, sys
program, scratch, drive, floor = sys.argv[1:]
reader = os.open(scratch + "/pipe", os.O_RDONLY | os.O_NONBLOCK)
status = subprocess.run([program, "--drive", drive, "--record", scratch + "/pipe",
                         "--out", scratch + "/piped", floor], stdout=subprocess.DEVNULL).returncode
print(status)
print(os.read(reader, 65536).decode(), end="")
EOF
)
[ "$read_through_pipe" = "0"$'\n'"$RECORD" ] || fail "the record through a pipe: $read_through_pipe"
[ "$(kind "$H_DIR/pipe")" = p ] || fail "the pipe became a $(kind "$H_DIR/pipe")"
note "a pipe gets the record, and one that no program reads is refused at once"

# --- links and the drive file's other names -------------------------------------------------------
printf 'an earlier record\n' >"$H_DIR/target.txt"
ln -s target.txt "$H_DIR/link"
run_headless link --drive "$DRIVE" --record "$H_DIR/link" --out "$H_DIR/link-out" "$MAP"
[ "$STATUS" -eq 0 ] || fail "a record through a link: status $STATUS: $(cat "$H_DIR/link.stderr")"
[ "$(kind "$H_DIR/link")" = l ] && [ "$(cat "$H_DIR/target.txt")" = "$RECORD" ] ||
    fail "a record through a link: the link is a $(kind "$H_DIR/link"), its target holds $(cat "$H_DIR/target.txt")"

ln -s drive.txt "$H_DIR/drive-link"
ln "$DRIVE" "$H_DIR/drive-hard"
cp "$DRIVE" "$H_DIR/drive.before"
# drive | record: the same file under two names
while IFS='|' read -r drive record; do
    run_headless same --drive "$H_DIR/$drive" --record "$H_DIR/$record" --out "$H_DIR/same" "$MAP"
    [ "$STATUS" -eq 2 ] && [ "$(cat "$H_DIR/same.stderr")" = "robotnav-headless: can't write the \
record: $H_DIR/$record: the same file as the drive file $H_DIR/$drive, which it would overwrite" ] ||
        fail "--drive $drive --record $record: status $STATUS: $(cat "$H_DIR/same.stderr")"
    cmp -s "$DRIVE" "$H_DIR/drive.before" || fail "--drive $drive --record $record: the drive changed"
    [ ! -e "$H_DIR/same" ] || fail "--drive $drive --record $record: the output folder was made"
done <<ROWS
drive.txt|drive.txt
drive.txt|drive-link
drive-link|drive-hard
ROWS
note "a record onto its own drive file is refused, under any name"

# --- a refusal after the record was opened ---------------------------------------------------------
# The outputs cannot be written: a record the run made is taken back, a file that was there
# before, a link and its target are left where they are.
run_headless made --drive "$DRIVE" --record "$H_DIR/made.txt" --out "$MAP/out" "$MAP"
[ "$STATUS" -eq 2 ] && [ ! -e "$H_DIR/made.txt" ] ||
    fail "a refused run: status $STATUS, the record it made left: $(ls "$H_DIR")"
printf 'an earlier record\n' >"$H_DIR/earlier.txt"
# record | what it is before and after
while IFS='|' read -r record was; do
    run_headless kept --drive "$DRIVE" --record "$H_DIR/$record" --out "$MAP/out" "$MAP"
    [ "$STATUS" -eq 2 ] && [ "$(kind "$H_DIR/$record" 2>&1)" = "$was" ] && [ -f "$H_DIR/target.txt" ] ||
        fail "a refused run: status $STATUS, the record $record is a $(kind "$H_DIR/$record" 2>&1)"
done <<ROWS
earlier.txt|f
link|l
ROWS
note "a refusal removes only the record it made"
echo "records: ok"

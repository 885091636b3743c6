#!/usr/bin/env bash
# A program at the wheel of robotnav-headless: the state lines it reads, the keys it answers, and
# every way it can fail (ending, hanging, garbage, overlong or unknown keys), each ending the run
# with a message naming the step, exit status 3, the outputs of the steps so far intact and
# nothing of the controller left running.
source "$(dirname "$0")/headless_lib.sh"

MAP=$H_DIR/floor.png
make_map "$MAP" -size 100x100 xc:black -fill 'rgb(0,0,255)' -draw 'rectangle 60,0 99,99'

# --- the exchange --------------------------------------------------------------------------------
# Every 10 steps the controller reads a line and answers "uo"; it keeps what it read.
# The controllers are shell loops: sh reads its input a byte at a time, so a line it answers is
# all it has taken.
ANSWER='while read -r line; do echo uo; done'
run_headless every --controller "tee '$H_DIR/states.txt' | $ANSWER" \
    --every 10 --seconds 1 --out "$H_DIR/every" "$MAP"
[ "$STATUS" -eq 0 ] || fail "a good controller: status $STATUS: $(cat "$H_DIR/every.stderr")"
check_outputs "$H_DIR/every" 100 100 100
problem=$(awk '
    function bad(what) { print "line " NR ": " what; wrong = 1; exit }
    {
        n = (NR - 1) * 10
        if (NF != 9 + 133) bad(NF " fields")
        if ($1 != n) bad("step " $1 ", not " n)
        if ($2 != sprintf("%d.%02d", int(n / 100), n % 100)) bad("time " $2)
        if ($9 != 0 && $9 != 1) bad("collided " $9)
        for (i = 10; i <= NF; i++) {
            if ($i !~ /^0\.[0-9][0-9][0-9]$/ || $i > 0.2) bad("range " $i)
            if (NR == 1 && $i != "0.200") bad("a range before the first fan: " $i)
        }
    }
    END { if (!wrong && NR != 10) print NR " lines, not 10" }' "$H_DIR/states.txt")
[ -z "$problem" ] || fail "the state lines: $problem"
# The wheels and speeds a line reports are those of the track's row for the step before it.
for n in 10 50 90; do
    state=$(awk -v n="$n" '$1 == n { print $3 "," $4 "," $5 "," $6 "," $7 "," $8 "," $9 }' \
        "$H_DIR/states.txt")
    row=$(awk -F, -v n="$((n - 1))" '$1 == n { print $3 "," $4 "," $5 "," $6 "," $7 "," $8 "," $9 }' \
        "$H_DIR/every/track.csv")
    [ "$state" = "$row" ] || fail "the state before step $n is $state, the track says $row"
done
# The answers were held: both wheels sped up, and the rays saw the wall ahead at the end.
tail -n 1 "$H_DIR/every/track.csv" | awk -F, '{ exit !($7 > 0.2699 && $8 > 0.2699) }' ||
    fail "uo held for a second did not bring the wheels near full speed (0.27)"
awk 'END { if ($(9 + 67) >= 0.2) exit 1 }' "$H_DIR/states.txt" ||
    fail "the middle ray still saw nothing after driving toward the wall"

# A controller's answers replay exactly: the same answers, the same outputs.
run_headless again --controller "$ANSWER" --every 10 --seconds 1 \
    --out "$H_DIR/again" "$MAP"
for file in learnt.png overlay.png track.csv; do
    cmp -s "$H_DIR/every/$file" "$H_DIR/again/$file" || fail "the same answers gave another $file"
done

# --- faults --------------------------------------------------------------------------------------
# Each controller writes its process id first, so that its group can be looked for afterwards.
# Its process group is the runner's to end.
# name | command after "echo $$ >PIDFILE;" | step | message after "controller fault at step N: "
ZEROS=$(printf '0%.0s' {1..60})
# The longest answer taken, and the start of a message's echo of a longer one, in held keys.
U256=$(printf 'u%.0s' {1..256})
U60=$(printf 'u%.0s' {1..60})
# group_ended PGID: whether no process of the group is left.
group_ended() {
    ! pgrep -g "$1" >/dev/null
}
# answering N THEN: answers "uo" to the first N lines, then does THEN on the next.
answering() {
    echo "n=0; while read -r line; do n=\$((n + 1)); if [ \$n -gt $1 ]; then $2; fi; echo uo; done"
}
EXITS_MIDWAY=$(answering 50 'exit 3')
CUT_OFF=$(answering 20 'printf uo; exit 0')
HANGS_MIDWAY=$(answering 30 'sleep 90')
GARBAGE_MIDWAY=$(answering 40 "printf '\\001\\002\\n'")
while IFS='|' read -r name command step message; do
    [ -n "$name" ] || continue
    pidfile=$H_DIR/$name.pid
    out=$H_DIR/fault-$name
    # Only a controller that hangs meets the timeout; the others may be slow to answer on a
    # loaded machine without it.
    timeout=60
    case $message in "no answer within "*) timeout=2 ;; esac
    started=$(date +%s%N)
    run_headless "$name" --controller "echo \$\$ >'$pidfile'; $command" --timeout "$timeout" \
        --seconds 2 --out "$out" "$MAP"
    took=$((($(date +%s%N) - started) / 1000000))
    [ "$STATUS" -eq 3 ] || fail "$name: status $STATUS, not 3"
    expected="robotnav-headless: controller fault at step $step: $message"
    grep -qxF -- "$expected" "$H_DIR/$name.stderr" ||
        fail "$name: stderr says '$(cat "$H_DIR/$name.stderr")', not '$expected'"
    check_outputs "$out" 100 100 "$step"
    [ "$(summary_value "$out" ended)" = "controller fault at step $step: $message" ] ||
        fail "$name: the summary says it ended with '$(summary_value "$out" ended)'"
    grep -qxF "ended: controller fault at step $step: $message" "$H_DIR/$name.stdout" ||
        fail "$name: stdout does not say what ended the run"
    # Not the minute a controller sleeps after its fault: the run ends at the fault.
    [ "$took" -lt 50000 ] || fail "$name: the run took $took ms to end"
    pid=$(cat "$pidfile")
    # The group was sent SIGKILL before the runner ended; what it had started may take a moment
    # to go.
    wait_for "$name: the controller's group to end ($(pgrep -g "$pid" | xargs))" \
        group_ended "$pid"
    note "$name: step $step in $took ms"
done <<ROWS
exits at once|exit 0|0|it ended (exit status 0) without answering
fails at once|exit 7|0|it ended (exit status 7) without answering
not found|exec '$H_DIR/no-such-controller'|0|it ended (exit status 127) without answering
killed|kill -9 \$\$|0|it ended (killed by signal 9) without answering
exits midway|$EXITS_MIDWAY|50|it ended (exit status 3) without answering
cut off midway|$CUT_OFF|20|it ended (exit status 0) without answering after 'uo'
answers once|read -r line; echo uo; exit 4|1|it ended (exit status 4) without answering
hangs|read -r line; sleep 90|0|no answer within 2 s (did it flush its answer?)
hangs midway|$HANGS_MIDWAY|30|no answer within 2 s (did it flush its answer?)
garbage line|read -r line; echo 'hello'; sleep 60|0|it answered 'hello': unknown key 'h' (the keys are u, j, o, l)
garbage midway|$GARBAGE_MIDWAY|40|it answered '\x01\x02': unknown key '\x01' (the keys are u, j, o, l)
overlong line|read -r line; printf '%0300d\\n' 0; sleep 60|0|it answered a line longer than 256 bytes: '$ZEROS...'
answer of 256 bytes|read -r line; printf '%s\\n' $U256; exit 5|1|it ended (exit status 5) without answering
answer of 257 bytes|read -r line; printf '%s\\n' u$U256; sleep 60|0|it answered a line longer than 256 bytes: '$U60...'
overlong, no newline|read -r line; printf '%0300d' 0; sleep 60|0|it answered a line longer than 256 bytes: '$ZEROS...'
keys outside ujol|read -r line; echo 'uox'; sleep 60|0|it answered 'uox': unknown key 'x' (the keys are u, j, o, l)
capital keys|read -r line; echo 'UO'; sleep 60|0|it answered 'UO': unknown key 'U' (the keys are u, j, o, l)
empty answer|read -r line; echo; sleep 60|0|it answered '': no keys ("-" holds none)
ROWS
# --- what a controller leaves ----------------------------------------------------------------------
# Its orphans are reaped as they end: one at every exchange leaves no pile of zombies.
"$ROBOTNAV_HEADLESS" --controller 'while read -r line; do ( true & ); echo uo; done' \
    --seconds 100000 --out "$H_DIR/orphans" "$MAP" >/dev/null 2>&1 &
runner=$!
wait_for "the orphaning controller's first 100 exchanges" \
    lines_at_least 101 "$H_DIR/orphans/track.csv.part"
zombies=0
for status in /proc/[0-9]*/status; do
    awk -v parent="$runner" '$1 == "State:" { zombie = $2 == "Z" } $1 == "PPid:" { child = $2 == parent }
        END { exit !(zombie && child) }' "$status" 2>/dev/null && zombies=$((zombies + 1))
done
exchanges=$(wc -l <"$H_DIR/orphans/track.csv.part")
kill -TERM "$runner"
wait "$runner" || true
note "$zombies zombies after about $exchanges exchanges"
[ "$zombies" -lt 10 ] || fail "$zombies zombies of the controller's orphans after $exchanges exchanges"
# The output folder's lock is the runner's alone: no descriptor of the folder reaches the
# controller, whose leftovers would otherwise hold it locked after the run.
run_headless inherited --controller "ls -l /proc/\$\$/fd >'$H_DIR/inherited.fds';
    while read -r line; do echo uo; done" --seconds 0.1 --out "$H_DIR/inherited" "$MAP"
[ "$STATUS" -eq 0 ] || fail "a controller listing its descriptors: status $STATUS"
grep -q ' -> /' "$H_DIR/inherited.fds" || fail "no descriptors listed: $(cat "$H_DIR/inherited.fds")"
awk -v folder="$(realpath "$H_DIR/inherited")" '$NF == folder { found = 1 } END { exit found }' \
    "$H_DIR/inherited.fds" || fail "the controller holds the output folder open: $(cat "$H_DIR/inherited.fds")"
# What leaves the controller's group (setsid) is ended with it; its own children too.
run_headless leftovers --controller "setsid sleep 300 & echo \$! >'$H_DIR/daemon.pid';
    setsid sh -c 'sleep 301 & echo \$! >\"$H_DIR/grandchild.pid\"; wait' &
    while read -r line; do echo uo; done" --seconds 1 --out "$H_DIR/leftovers" "$MAP"
[ "$STATUS" -eq 0 ] || fail "a controller with leftovers: status $STATUS: $(cat "$H_DIR/leftovers.stderr")"
for pidfile in daemon grandchild; do
    pid=$(cat "$H_DIR/$pidfile.pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        fail "the controller's $pidfile (process $pid, in a session of its own) still runs"
    fi
done
# A runner killed outright takes its controller with it, even one that never reads its input.
"$ROBOTNAV_HEADLESS" --controller "echo \$\$ >'$H_DIR/killed.pid'; exec sleep 300" \
    --timeout 86400 --out "$H_DIR/killed" "$MAP" >/dev/null 2>&1 &
runner=$!
# Killed once the controller sleeps, waiting for a line it will never read.
controller_sleeps() {
    pid=$(cat "$H_DIR/killed.pid" 2>/dev/null || true)
    [ -n "$pid" ] && [ "$(ps -o comm= -p "$pid" || true)" = sleep ]
}
wait_for "the controller of the runner to kill to start" controller_sleeps
kill -KILL "$runner"
wait "$runner" || true
if ! (E2E_WAIT=30 wait_for "the controller of a runner killed with SIGKILL to end" gone "$pid"); then
    kill "$pid"
    fail "the controller (process $pid) of a runner killed with SIGKILL still runs"
fi
echo "headless_controller: ok"

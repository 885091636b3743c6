#!/usr/bin/env bash
# The example controller at the wheel for 300 simulated seconds on the bundled map: it explores
# on its own from the range readings, and sees a good part of the free floor (about 64 %; the
# floor asserted here is far below, so that a change of the example's tuning does not fail it).
source "$(dirname "$0")/headless_lib.sh"

OUT=$H_DIR/explorer
run_headless explorer --controller "python3 '$ROBOTNAV_SOURCE/examples/explorer.py'" \
    --seconds 300 --out "$OUT" "$ROBOTNAV_SOURCE/maps/sensors.jpg"
[ "$STATUS" -eq 0 ] || fail "the explorer's run ended with status $STATUS: $(cat "$H_DIR/explorer.stderr")"
check_outputs "$OUT" 600 600 30000
share=$(summary_value "$OUT" free_seen_share)
note "the explorer saw $share of the free floor in 300 s, $(summary_value "$OUT" collisions) steps collided"
awk -v s="$share" 'BEGIN { exit !(s >= 0.2) }' || fail "the explorer saw only $share of the free floor"
echo "headless_explorer: ok"

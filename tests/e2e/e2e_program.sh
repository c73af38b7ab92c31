#!/usr/bin/env bash
# The real program under Xvfb, driven with real input events against the
# board simulator: connect, version handshake, a typed target VOUT1, a full
# sweep (and the code from before it written back), a lost board whose path
# comes back, taken by itself with the warning that it may be another board,
# and closing the window.
set -uo pipefail
source "$(dirname "$0")/driver.sh"
trap e2e_cleanup EXIT

start_display
start_sim board1
point_port_at "$SIM_PORT"
start_program

e2e_log "connect and version handshake"
connect_through_port_window
wait_until 20 handshake_seen ||
    fail handshake "simulator did not receive commands 80, 82 and 84"
[ "$(received_cmds | tr '\n' ' ')" = "80 82 84 " ] ||
    fail handshake "handshake order was: $(received_cmds | tr '\n' ' ')"
export_log "$E2E_TMP/log-connected.txt"
grep -qx -- "-- Successfully Connected to Device --" "$E2E_TMP/log-connected.txt" ||
    fail handshake "the log does not report the connection"
e2e_screenshot connected

e2e_log "typed target VOUT1 of 3 V"
click_at "$MAIN_WIN" $MAIN_TARGET_VOUT_XY
xdotool key ctrl+a
xdotool type --delay 20 "3"
xdotool key Return
wait_until 10 grep -q '^RX cmd=15 len=2 data0=0 data1=30$' "$SIM_LOG" ||
    fail target "simulator did not receive command 15 with code 30"

e2e_log "full sweep"
before=$(frames_with '^RX cmd=15 ')
click_at "$MAIN_WIN" $MAIN_SWEEP_XY
wait_until 120 frames_at_least '^RX cmd=15 ' $((before + 257)) ||
    fail sweep "the sweep did not write 256 codes and then the code from before it"
sweep_codes=$(grep '^RX cmd=15 ' "$SIM_LOG" | tail -n 257 | sed 's/.*data1=//' | tr '\n' ' ')
[ "$sweep_codes" = "$(seq -s ' ' 0 255) 30 " ] || fail sweep "codes out of order: $sweep_codes"
sweep_done() {
    export_log "$E2E_TMP/log-swept.txt"
    grep -q ' | Sweep Done!$' "$E2E_TMP/log-swept.txt" &&
        grep -q ' | PPC code 30 restored$' "$E2E_TMP/log-swept.txt"
}
wait_until 20 sweep_done || fail sweep "no 'Sweep Done!' and 'PPC code 30 restored' in the log"

e2e_log "board hangs up"
kill -USR1 "$SIM_PID"
wait_until 10 grep -qx HANGUP "$SIM_LOG" || fail hangup "simulator did not hang up"
disconnected() {
    export_log "$E2E_TMP/log-lost.txt"
    grep -qx -- "-- Successfully Disconnected to Device --" "$E2E_TMP/log-lost.txt"
}
wait_until 20 disconnected || fail hangup "no disconnect reported after the hang-up"
# Give any further (wrong) disconnects time to show before counting.
sleep 1
export_log "$E2E_TMP/log-lost.txt"
count=$(grep -cx -- "-- Successfully Disconnected to Device --" "$E2E_TMP/log-lost.txt")
[ "$count" -eq 1 ] || fail hangup "expected one disconnect message, found $count"

e2e_log "a board comes back on the same path: reconnected by itself, said to be maybe another, then close the window"
start_sim board2
point_port_at "$SIM_PORT"
wait_until 20 handshake_seen ||
    fail reconnect "the window did not reconnect to the board that came back"
# The link has no serial number to tell the board by.
back() {
    export_log "$E2E_TMP/log-back.txt"
    grep -q -- "^A board came on $E2E_PORT_LINK and was connected: .* it may be another board" \
        "$E2E_TMP/log-back.txt"
}
wait_until 20 back || fail reconnect "no 'A board came on ... may be another board' in the log"
close_program
status=0
wait_until 20 program_ended || fail close "program did not end after the close request"
wait "$PROG_PID" || status=$?
[ "$status" -eq 0 ] || fail close "program ended with status $status"
wait_until 10 grep -qx CLOSED "$SIM_LOG" || fail close "simulator did not see the port closed"

e2e_log "passed"

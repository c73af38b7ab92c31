# Drives the real kolvane-ppc-control from outside, as a person would: an X
# server of its own (Xvfb), real input events (xdotool), and the board
# simulator with its frame log. Sourced by the end-to-end tests and by
# scripts/run.sh; every wait is for a condition, bounded in time.

: "${KOLVANE_BUILD_DIR:?KOLVANE_BUILD_DIR must name the build folder}"
E2E_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_TMP="$(mktemp -d /tmp/kolvane-e2e.XXXXXX)"
E2E_ARTIFACTS="${E2E_ARTIFACTS:-$KOLVANE_BUILD_DIR/tests/e2e-artifacts}"
mkdir -p "$E2E_ARTIFACTS"
E2E_PIDS=()

# Widget centres in window coordinates, from the window layouts.
MAIN_CONNECT_XY="40 40"
MAIN_SWEEP_XY="120 40"
MAIN_TARGET_VOUT_XY="570 27"
MAIN_EXPORT_XY="113 796"
PORT_COMBO_XY="155 37"
PORT_CONNECT_XY="130 90"

e2e_log() { printf '[e2e %s] %s\n' "$(date +%T)" "$*"; }

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$E2E_TMP"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds.
wait_until() {
    local limit=$1; shift
    local deadline=$((SECONDS + limit))
    while ! "$@" >/dev/null 2>&1; do
        if ((SECONDS >= deadline)); then
            return 1
        fi
        sleep 0.05
    done
}

e2e_screenshot() { # NAME [WINDOW]
    import -display "$DISPLAY" -window "${2:-root}" "$E2E_ARTIFACTS/$1.png" 2>/dev/null || true
}

# fail STEP MESSAGE: saves a screenshot beside the test output and stops.
# The program's own output and the X server's state are shown as well: a
# crash message says more than a window that did not appear.
fail() {
    e2e_log "FAILED at $1: $2"
    e2e_screenshot "failed-$1"
    e2e_log "screenshot: $E2E_ARTIFACTS/failed-$1.png"
    local log=${PROG_LOG:-$E2E_TMP/program.log}
    if [ -s "$log" ]; then
        e2e_log "program output ($log):"
        tail -n 40 "$log"
    fi
    if [ -n "${XVFB_PID:-}" ] && ! kill -0 "$XVFB_PID" 2>/dev/null; then
        e2e_log "the X server has ended"
    fi
    if [ -s "$E2E_TMP/xvfb.log" ]; then
        e2e_log "X server output:"
        tail -n 20 "$E2E_TMP/xvfb.log"
    fi
    exit 1
}

start_display() { # [WIDTHxHEIGHT], 1920x1080 unless given
    local fifo="$E2E_TMP/display"
    : >"$fifo"
    # -noreset: the server stays as it is when its last client leaves, so a
    # check such as xdpyinfo does not set off a server reset that the program
    # then tries to connect during.
    Xvfb -displayfd 3 -screen 0 "${1:-1920x1080}x24" -nolisten tcp -noreset \
        3>"$fifo" >"$E2E_TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    E2E_PIDS+=($XVFB_PID)
    wait_until 20 test -s "$fifo" || { e2e_log "Xvfb did not start"; exit 1; }
    export DISPLAY=":$(head -n1 "$fifo")"
    wait_until 20 xdpyinfo >/dev/null || { e2e_log "display $DISPLAY not ready"; exit 1; }
}

# start_sim NAME [options...]: sets SIM_PID, SIM_PORT and SIM_LOG.
start_sim() {
    local name=$1; shift
    SIM_LOG="$E2E_TMP/$name.frames"
    local out="$E2E_TMP/$name.out"
    : >"$SIM_LOG"
    "$KOLVANE_BUILD_DIR/kolvane-board-sim" --frame-log "$SIM_LOG" "$@" >"$out" 2>&1 &
    SIM_PID=$!
    E2E_PIDS+=($SIM_PID)
    wait_until 10 test -s "$out" || { e2e_log "simulator printed no port"; exit 1; }
    SIM_PORT="$(head -n1 "$out")"
}

# The program is offered one extra port, a link that the tests point at the
# simulator of the moment, so a second simulator is reachable without a restart.
E2E_PORT_LINK="$E2E_TMP/board"
point_port_at() { ln -sfn "$1" "$E2E_PORT_LINK"; }

# remember_port CONF PATH: the settings file CONF names PATH as the port last
# connected to; what else it holds stays.
remember_port() {
    local conf=$1 path=$2
    mkdir -p "$(dirname "$conf")"
    touch "$conf"
    if grep -q '^connected_port=' "$conf"; then
        sed -i "s|^connected_port=.*|connected_port=$path|" "$conf"
    elif grep -q '^\[General\]$' "$conf"; then
        sed -i "s|^\[General\]$|[General]\nconnected_port=$path|" "$conf"
    else
        printf '[General]\nconnected_port=%s\n\n%s' "$path" "$(cat "$conf")" >"$conf.new" &&
            mv "$conf.new" "$conf"
    fi
}

# start_program: the build folder's program, offered the extra port; sets
# PROG_PID and MAIN_WIN.
# The port is also remembered as the one last connected to, so that the
# port window has it chosen: a key that reaches the window before its list
# has the keyboard still connects to the simulator, not to a port of the
# machine that answers nothing.
start_program() {
    if [ -n "${XDG_CONFIG_HOME:-}" ]; then
        remember_port "$XDG_CONFIG_HOME/Kolvane/Kolvane.conf" "$E2E_PORT_LINK"
    fi
    launch_program start "$E2E_TMP/program.log" "$KOLVANE_BUILD_DIR" \
        env KOLVANE_EXTRA_PORTS="$E2E_PORT_LINK" ./kolvane-ppc-control
}

# connect_icon_drawn NAME [CROP MINIMUM]: a screenshot of the main window,
# saved as NAME, shows the connect button's white plug: more than MINIMUM
# white pixels in CROP (unless given, 50 in the middle 40x40 of the 60x60
# button at (10, 10)).
connect_icon_drawn() {
    local name=$1 crop=${2:-40x40+20+20} minimum=${3:-50} white
    e2e_screenshot "$name" "$MAIN_WIN"
    white=$(convert "$E2E_ARTIFACTS/$name.png" -crop "$crop" -fuzz 10% -fill black \
        +opaque white -fill white -opaque white -format '%[fx:mean*w*h]' info:)
    [ "${white%.*}" -gt "$minimum" ]
}

main_window_or_end() { find_window '^Kolvane PPC Control$' || program_ended; }

# launch_program STEP LOG FOLDER COMMAND...: starts COMMAND in FOLDER with its
# output in LOG and waits for its main window; sets PROG_PID, PROG_LOG and
# MAIN_WIN. A program that ends first fails at once, with one exception: an X
# server that refused the connection is the display's fault, not the
# program's, and the program is started once more.
launch_program() {
    local step=$1 log=$2 folder=$3 attempt status
    shift 3
    PROG_LOG=$log
    for attempt in 1 2; do
        (cd "$folder" && exec "$@") >"$log" 2>&1 &
        PROG_PID=$!
        E2E_PIDS+=($PROG_PID)
        wait_until 30 main_window_or_end || fail "$step" "main window did not appear"
        if ! program_ended; then
            MAIN_WIN=$(find_window '^Kolvane PPC Control$')
            return 0
        fi
        wait "$PROG_PID"
        status=$?
        if ((attempt == 1)) && grep -q 'could not connect to display' "$log"; then
            e2e_log "the X server refused the program's connection; starting it once more"
            cp "$log" "$log.first"
            continue
        fi
        fail "$step" "program ended (exit status $status) before its main window appeared"
    done
}

program_windows() { xdotool search --onlyvisible --pid "$PROG_PID" 2>/dev/null | wc -l; }
program_windows_are() { [ "$(program_windows)" "$1" "$2" ]; } # OPERATOR COUNT
window_gone() { ! find_window "$1" >/dev/null; }
program_ended() { ! kill -0 "$PROG_PID" 2>/dev/null; }

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .; }

click_at() { # WINDOW X Y
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click 1
}

frames_with() { grep -c -- "$1" "$SIM_LOG" 2>/dev/null || true; }
frames_at_least() { [ "$(frames_with "$1")" -ge "$2" ]; } # PATTERN COUNT
handshake_seen() { frames_at_least '^RX cmd=8[024] ' 3; }

# The sequence of commands the simulator has received, one code a line.
received_cmds() { sed -n 's/^RX cmd=\([0-9]*\) .*/\1/p' "$SIM_LOG"; }

connect_through_port_window() {
    click_at "$MAIN_WIN" $MAIN_CONNECT_XY
    wait_until 10 find_window '^Connect to Port$' || fail connect "port window did not open"
    local port_win
    port_win=$(find_window '^Connect to Port$')
    local before
    before=$(program_windows)
    click_at "$port_win" $PORT_COMBO_XY # the list refreshes and pops up
    wait_until 10 program_windows_are -gt "$before" ||
        fail connect "port list did not pop up"
    xdotool key End Return # the extra port comes after the machine's own
    wait_until 10 program_windows_are -eq "$before" ||
        fail connect "port list did not close"
    click_at "$port_win" $PORT_CONNECT_XY
    wait_until 15 window_gone '^Connect to Port$' ||
        fail connect "port window did not close"
}

# export_log FILE: clicks export under the log box and saves the log to FILE.
export_log() {
    local target=$1
    rm -f "$target"
    local attempt
    for attempt in 1 2 3 4 5; do
        click_at "$MAIN_WIN" $MAIN_EXPORT_XY
        wait_until 3 find_window '^SaveTextFile$' && break
    done
    find_window '^SaveTextFile$' >/dev/null || fail export "save dialog did not open"
    local dialog
    dialog=$(find_window '^SaveTextFile$')
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key ctrl+a
    xdotool type --delay 5 "$target"
    xdotool key Return
    wait_until 10 test -f "$target" || fail export "log was not exported to $target"
}

close_program() {
    python3 "$E2E_HERE/xclose.py" "$MAIN_WIN"
}

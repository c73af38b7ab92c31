#!/usr/bin/env bash
# Takes the README's screenshots of the main window, connected to the board
# simulator, into docs/:
#   screenshot-1024x768.png            a 1024x768 screen
#   screenshot-150-percent.png         a 1600x1000 screen at 150 % (QT_SCALE_FACTOR=1.5)
#   screenshot-1920x1080-maximised.png a 1920x1080 screen, the window as large as the screen
# Each screen is an Xvfb server of its own; the screenshots are ImageMagick's
# import of the whole screen. Xvfb runs no window manager, so there is nobody
# to maximise the window: it is moved to the screen's corner and resized to
# the whole screen instead, which is what maximising does on a screen without
# panels.
#
# Usage: docs/screenshots.sh [BUILD_FOLDER]   (build/ unless given; it needs
# kolvane-ppc-control and kolvane-board-sim built there)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export KOLVANE_BUILD_DIR=$(cd "${1:-$root/build}" && pwd)
for program in kolvane-ppc-control kolvane-board-sim; do
    [ -x "$KOLVANE_BUILD_DIR/$program" ] || {
        echo "$KOLVANE_BUILD_DIR/$program is not built" >&2
        exit 1
    }
done

# The tools, from the system's packages where one is missing.
missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v import >/dev/null || missing+=(imagemagick)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v xdpyinfo >/dev/null || missing+=(x11-utils)
if ((${#missing[@]})); then
    apt-get update && apt-get install -y "${missing[@]}"
fi

source "$root/tests/e2e/driver.sh"
trap e2e_cleanup EXIT
E2E_ARTIFACTS="$E2E_TMP/shots"
mkdir -p "$E2E_ARTIFACTS"
# The program's settings stay out of the user's own.
export XDG_CONFIG_HOME="$E2E_TMP/config"

# shot SCREEN NAME [FACTOR [FILL]]: the program connected to a simulated board
# on a screen of that size, saved as docs/NAME.png; FILL resizes the window to
# the whole screen first.
shot() {
    local screen=$1 name=$2 factor=${3:-1} fill=${4:-}
    local positions="$MAIN_CONNECT_XY|$PORT_COMBO_XY|$PORT_CONNECT_XY"
    e2e_log "$name: $screen at $factor"
    start_display "$screen"
    start_sim "$name" --baud 115200
    point_port_at "$SIM_PORT"
    export QT_SCALE_FACTOR=$factor
    # The driver's click positions are in the windows' own pixels; the
    # screen's are that many times larger.
    local variable
    for variable in MAIN_CONNECT_XY PORT_COMBO_XY PORT_CONNECT_XY; do
        printf -v "$variable" '%s' \
            "$(awk -v f="$factor" '{ printf "%d %d", $1 * f, $2 * f }' <<<"${!variable}")"
    done
    start_program
    connect_through_port_window
    wait_until 20 handshake_seen || fail "$name" "the version handshake did not run"
    if [ -n "$fill" ]; then
        xdotool windowmove "$MAIN_WIN" 0 0 windowsize "$MAIN_WIN" "${screen%x*}" "${screen#*x}"
    fi
    # The window paints the version it just received, and its new size.
    sleep 1
    import -display "$DISPLAY" -window root "$root/docs/$name.png"
    close_program
    wait_until 20 program_ended || fail "$name" "the program did not end"
    kill "$SIM_PID" "$XVFB_PID" 2>/dev/null || true
    wait "$SIM_PID" "$XVFB_PID" 2>/dev/null || true
    IFS='|' read -r MAIN_CONNECT_XY PORT_COMBO_XY PORT_CONNECT_XY <<<"$positions"
    unset QT_SCALE_FACTOR
}

shot 1024x768 screenshot-1024x768
shot 1600x1000 screenshot-150-percent 1.5
shot 1920x1080 screenshot-1920x1080-maximised 1 fill
e2e_log "screenshots in $root/docs"

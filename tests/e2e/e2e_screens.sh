#!/usr/bin/env bash
# Screens of every size. On a 1366x768 or 1024x768 screen the main window lies
# wholly on the screen, scaled down, with all of its log box in view; at double density the window
# is twice as large in device pixels with its pictures drawn sharp.
set -uo pipefail
source "$(dirname "$0")/driver.sh"
trap e2e_cleanup EXIT

LOG_BLUE="rgb(0,80,145)" # the log box's frame

# blue_pixels NAME: how much of the log box's frame the window shows.
blue_pixels() {
    e2e_screenshot "$1" "$MAIN_WIN"
    local count
    count=$(convert "$E2E_ARTIFACTS/$1.png" -fill black +opaque "$LOG_BLUE" -fill white \
        -opaque "$LOG_BLUE" -format '%[fx:mean*w*h]' info:)
    echo "${count%.*}"
}

e2e_log "full size"
start_display 1920x1080
start_program
full=$(blue_pixels full)
close_program
wait_until 20 program_ended || fail full "program did not end"

for screen in 1366x768 1024x768; do
    e2e_log "$screen screen"
    start_display "$screen"
    start_program
    eval "$(xdotool getwindowgeometry --shell "$MAIN_WIN")"
    ((X >= 0 && Y >= 0 && X + WIDTH <= ${screen%x*} && Y + HEIGHT <= ${screen#*x})) ||
        fail small "window ${WIDTH}x${HEIGHT} at $X,$Y is not wholly on the screen $screen"
    ((HEIGHT < 825)) || fail small "window was not fitted to the screen: ${WIDTH}x${HEIGHT}"
    # The whole log box, scaled down with the rest, without scrolling.
    shown=$(blue_pixels "small-$screen")
    ((shown * 2 > full)) || fail small "only $shown of $full pixels of the log box show at $screen"
    close_program
    wait_until 20 program_ended || fail small "program did not end"
done

e2e_log "double density"
start_display 2200x1700
export QT_SCALE_FACTOR=2
start_program
eval "$(xdotool getwindowgeometry --shell "$MAIN_WIN")"
((WIDTH == 2100 && HEIGHT == 1650)) || fail dense "window is ${WIDTH}x${HEIGHT}, not 2100x1650"
# The connect button's white plug, drawn at 80x80 device pixels.
wait_until 15 connect_icon_drawn dense 80x80+40+40 200 || fail dense "the connect button shows no picture"
close_program
wait_until 20 program_ended || fail dense "program did not end"
e2e_log "passed"

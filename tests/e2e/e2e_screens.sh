#!/usr/bin/env bash
# Screens of every size. On a 1366x768 or 1024x768 screen the main window lies
# wholly on the screen with all of its log box in view, and resized to the
# whole screen its log box grows; at double density the window is twice as
# large in device pixels with its pictures drawn sharp.
set -uo pipefail
source "$(dirname "$0")/driver.sh"
trap e2e_cleanup EXIT

LOG_BLUE="rgb(0,80,145)" # the log box's frame

# window_is WIDTH HEIGHT: the main window has that size.
window_is() {
    eval "$(xdotool getwindowgeometry --shell "$MAIN_WIN")"
    ((WIDTH == $1 && HEIGHT == $2))
}

# blue_pixels NAME: how much of the log box's frame the window shows.
blue_pixels() {
    e2e_screenshot "$1" "$MAIN_WIN"
    local count
    count=$(convert "$E2E_ARTIFACTS/$1.png" -fill black +opaque "$LOG_BLUE" -fill white \
        -opaque "$LOG_BLUE" -format '%[fx:mean*w*h]' info:)
    echo "${count%.*}"
}

# log_box_larger_than PIXELS NAME: the window shows more of the log box's frame.
log_box_larger_than() {
    (($(blue_pixels "$2") > $1))
}

e2e_log "full size"
start_display 1920x1080
start_program
# Where the screen has room the window opens at its default size.
eval "$(xdotool getwindowgeometry --shell "$MAIN_WIN")"
((WIDTH == 1050 && HEIGHT == 825)) || fail full "window is ${WIDTH}x${HEIGHT}, not 1050x825"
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
    # The whole log box: its frame reaches down to the window's last rows.
    e2e_screenshot "small-$screen" "$MAIN_WIN"
    bottom=$(convert "$E2E_ARTIFACTS/small-$screen.png" -gravity south -crop x12+0+0 +repage \
        -fill black +opaque "$LOG_BLUE" -fill white -opaque "$LOG_BLUE" -format '%[fx:mean*w*h]' info:)
    ((${bottom%.*} > WIDTH)) || fail small "the log box's bottom edge is not in the window at $screen"
    shown=$(blue_pixels "small-$screen")
    # The user makes the window as large as the screen: the log box grows.
    xdotool windowmove "$MAIN_WIN" 0 0 windowsize "$MAIN_WIN" "${screen%x*}" "${screen#*x}"
    wait_until 10 window_is "${screen%x*}" "${screen#*x}" ||
        fail small "window did not take the size of the screen $screen"
    wait_until 10 log_box_larger_than "$shown" "grown-$screen" ||
        fail small "the log box did not grow with the window at $screen from $shown pixels"
    close_program
    wait_until 20 program_ended || fail small "program did not end"
done

e2e_log "double density"
start_display 2400x1800
export QT_SCALE_FACTOR=2
start_program
eval "$(xdotool getwindowgeometry --shell "$MAIN_WIN")"
((WIDTH == 2100 && HEIGHT == 1650)) || fail dense "window is ${WIDTH}x${HEIGHT}, not 2100x1650"
# The connect button's white plug, drawn at 80x80 device pixels.
wait_until 15 connect_icon_drawn dense 80x80+40+40 200 || fail dense "the connect button shows no picture"
close_program
wait_until 20 program_ended || fail dense "program did not end"
e2e_log "passed"

#!/usr/bin/env bash
# Started from an empty folder, the program shows every picture of its three
# windows: from GUI_Images beside the program (a build folder), from the
# copies compiled into it (the program alone in a folder), and from the
# working folder first where that has a picture of its own.
set -uo pipefail
source "$(dirname "$0")/driver.sh"
trap e2e_cleanup EXIT

HEX_BUTTON_XY="665 40"
PICTURES=$(cd "$KOLVANE_SOURCE_DIR/GUI_Images" && ls *.png)

# run_program NAME PROGRAM FOLDER: starts PROGRAM in FOLDER with its picture
# lookups reported, opens the port window and the uploader window, closes all.
run_program() {
    local name=$1 program=$2 folder=$3
    PROG_LOG="$E2E_TMP/$name.log"
    launch_program "$name" "$PROG_LOG" "$folder" \
        env QT_LOGGING_RULES="kolvane.pictures.debug=true" "$program"
    wait_until 15 connect_icon_drawn "pictures-$name" || fail "$name" "the connect button shows no picture"

    click_at "$MAIN_WIN" $MAIN_CONNECT_XY
    wait_until 10 find_window '^Connect to Port$' || fail "$name" "port window did not open"
    python3 "$E2E_HERE/xclose.py" "$(find_window '^Connect to Port$')"
    wait_until 10 window_gone '^Connect to Port$' || fail "$name" "port window did not close"

    click_at "$MAIN_WIN" $HEX_BUTTON_XY
    wait_until 10 find_window '^Load Hex File$' || fail "$name" "uploader window did not open"
    python3 "$E2E_HERE/xclose.py" "$(find_window '^Load Hex File$')"
    wait_until 10 window_gone '^Load Hex File$' || fail "$name" "uploader window did not close"

    close_program
    wait_until 20 program_ended || fail "$name" "program did not end"
}


# expect_from NAME PICTURE ORIGIN: the program took PICTURE from ORIGIN.
expect_from() {
    grep -qxF "kolvane.pictures: GUI_Images/$2 from $3" "$PROG_LOG" ||
        fail "$1" "GUI_Images/$2 not taken from $3: $(grep -F "GUI_Images/$2 " "$PROG_LOG")"
}

start_display
empty="$E2E_TMP/empty"
mkdir -p "$empty"

e2e_log "built program from an empty folder: pictures beside the program"
run_program beside "$KOLVANE_BUILD_DIR/kolvane-ppc-control" "$empty"
for p in $PICTURES; do expect_from beside "$p" "$KOLVANE_BUILD_DIR/GUI_Images/$p"; done
! grep -q "not found" "$PROG_LOG" || fail beside "$(grep "not found" "$PROG_LOG")"

e2e_log "the program alone in a folder: the compiled-in pictures"
mkdir -p "$E2E_TMP/alone"
cp "$KOLVANE_BUILD_DIR/kolvane-ppc-control" "$E2E_TMP/alone/"
run_program alone "$E2E_TMP/alone/kolvane-ppc-control" "$empty"
for p in $PICTURES; do expect_from alone "$p" ":/GUI_Images/$p"; done
! grep -q "not found" "$PROG_LOG" || fail alone "$(grep "not found" "$PROG_LOG")"

e2e_log "a picture of the user's own in the working folder comes first"
own="$E2E_TMP/own"
mkdir -p "$own/GUI_Images"
cp "$KOLVANE_SOURCE_DIR/GUI_Images/Halvern_Logo.png" "$own/GUI_Images/"
run_program own "$E2E_TMP/alone/kolvane-ppc-control" "$own"
grep -qxF "kolvane.pictures: GUI_Images/Halvern_Logo.png from the working folder" "$PROG_LOG" ||
    fail own "the working folder's picture was not taken"
expect_from own Connect_Icon.png ":/GUI_Images/Connect_Icon.png"
e2e_log "passed"

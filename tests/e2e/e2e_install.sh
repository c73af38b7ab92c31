#!/usr/bin/env bash
# The installed program, started from a folder without pictures, still shows
# them: the connect button's white plug is drawn from the installed GUI_Images
# (the data folder, not the copies compiled into the program).
set -uo pipefail
source "$(dirname "$0")/driver.sh"
trap e2e_cleanup EXIT

prefix="$E2E_TMP/prefix"
cmake --install "$KOLVANE_BUILD_DIR" --prefix "$prefix" >/dev/null || fail install "cmake --install failed"
for f in bin/kolvane-ppc-control bin/kolvane-ppc bin/kolvane-board-sim \
    share/applications/kolvane-ppc-control.desktop \
    share/icons/hicolor/128x128/apps/kolvane-ppc-control.png \
    share/kolvane-ppc-control/GUI_Images/Connect_Icon.png; do
    [ -f "$prefix/$f" ] || fail install "missing $f"
done
# The command-line companion runs from its installed place.
"$prefix/bin/kolvane-ppc" --help | grep -q '^  sweep ' || fail install "kolvane-ppc --help failed"

start_display
mkdir -p "$E2E_TMP/elsewhere"
launch_program install "$E2E_TMP/program.log" "$E2E_TMP/elsewhere" \
    env QT_LOGGING_RULES="kolvane.pictures.debug=true" "$prefix/bin/kolvane-ppc-control"

wait_until 15 connect_icon_drawn installed || fail install "the connect button shows no picture"
picture="$prefix/share/kolvane-ppc-control/GUI_Images/Connect_Icon.png"
grep -qxF "kolvane.pictures: GUI_Images/Connect_Icon.png from $picture" "$E2E_TMP/program.log" ||
    fail install "the picture did not come from the data folder: $(cat "$E2E_TMP/program.log")"

close_program
wait_until 20 program_ended || fail install "program did not end"
e2e_log "passed"

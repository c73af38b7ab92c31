#!/usr/bin/env bash
# Builds the program and the simulator (not the tests) and starts the program,
# talking to a simulated board.
#
# With a display: the program opens on it, with the simulator's port on offer
# in the port window ("Extra port"); closing the program stops the simulator.
# Without one (a server, CI): the program runs under Xvfb, connects to the
# simulated board through its own port window, and a screenshot of the
# connected main window is saved.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Only what is started here; scripts/test.sh builds the tests and benchmarks.
cmake --build build -j"$(nproc)" --target kolvane-ppc-control kolvane-board-sim gui_images_copy
export KOLVANE_BUILD_DIR="$root/build"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    log=$(mktemp)
    ./build/kolvane-board-sim --baud 115200 >"$log" &
    sim=$!
    trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f "$log"' EXIT
    for _ in $(seq 100); do [ -s "$log" ] && break; sleep 0.05; done
    port=$(head -n1 "$log")
    echo "Simulated board on $port (offered in the port window as \"Extra port\")."
    cd build
    KOLVANE_EXTRA_PORTS="$port${KOLVANE_EXTRA_PORTS:+:$KOLVANE_EXTRA_PORTS}" ./kolvane-ppc-control
    exit 0
fi

echo "No display: running the program under Xvfb against the simulated board."
source tests/e2e/driver.sh
trap e2e_cleanup EXIT
E2E_ARTIFACTS="$root/build"
start_display
start_sim board --baud 115200
point_port_at "$SIM_PORT"
start_program
connect_through_port_window
wait_until 20 handshake_seen ||
    fail connect "the version handshake did not run"
sleep 0.5 # let the window paint the version it just received
e2e_screenshot kolvane-screenshot "$MAIN_WIN"
close_program
wait_until 20 program_ended || true
echo "Screenshot of the connected main window: $root/build/kolvane-screenshot.png"

#!/usr/bin/env bash
# Builds everything and runs every test: the full suite, then again under
# ThreadSanitizer and under AddressSanitizer with UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
# ccache, where it is installed, saves rebuilding what has not changed.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build() { # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

build build
(cd build && ctest --output-on-failure -j1)

# The same tests again under ThreadSanitizer and under AddressSanitizer with
# UBSan (the end-to-end tests drive the normal build only).
build build-tsan -DKOLVANE_SANITIZE=thread
(cd build-tsan && ctest --output-on-failure)

build build-asan -DKOLVANE_SANITIZE=address
(cd build-asan && ctest --output-on-failure)

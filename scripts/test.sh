#!/usr/bin/env bash
# Builds everything and runs every test: the full suite, then again under
# ThreadSanitizer and under AddressSanitizer with UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
build() { # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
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

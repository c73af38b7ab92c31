#!/usr/bin/env bash
# Builds everything and runs every test: the full suite, then the device-link
# tests again under ThreadSanitizer and under AddressSanitizer with UBSan.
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

# ThreadSanitizer covers the device link, which owns the reader threads (Qt is
# not instrumented, so the windows would only show its own synchronisation);
# AddressSanitizer with UBSan covers every test.
build build-tsan -DKOLVANE_SANITIZE=thread -DKOLVANE_LINK_ONLY=ON
(cd build-tsan && ctest --output-on-failure -L link)

build build-asan -DKOLVANE_SANITIZE=address
(cd build-asan && ctest --output-on-failure)

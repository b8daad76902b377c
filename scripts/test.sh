#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite (the window test
# on a virtual X display, so it runs here too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
gen=(); [[ -f build-test/CMakeCache.txt ]] || gen=(-G Ninja)  # keep an existing build's generator
cmake -S . -B build-test "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKYR_SANITIZE=ON -DKYR_BUILD_BENCH=ON \
  -DKYR_REQUIRE_XVFB=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --output-on-failure --timeout 1500

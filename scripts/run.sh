#!/usr/bin/env bash
# Installs what is missing, builds the game and the sample disc, and runs the
# game on it. Extra arguments go to the game (see: build/src/app/riptyd --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYR_BUILD_TESTS=OFF
cmake --build build
exec build/src/app/riptyd "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the game and the sample disc, and runs the
# game on it. Extra arguments go to the game (see: build/src/app/riptyd --help).
# Without a display the game runs headless for 300 frames and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
gen=(); [[ -f build/CMakeCache.txt ]] || gen=(-G Ninja)  # keep an existing build's generator
cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DKYR_BUILD_TESTS=OFF
cmake --build build
args=("$@")
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && " ${args[*]-} " != *" --headless "* ]]; then
  echo "run.sh: no display: running headless for 300 frames (a checksum per frame)" >&2
  args=(--headless --frames 300 "${args[@]}")
fi
exec build/src/app/riptyd "${args[@]}"

#!/bin/bash
# Every benchmark: builds the Release build with the benchmarks (build-rel,
# -j3) and runs each bench/<folder> program in turn on one pinned core
# (CORE, default 6) with one GS thread; arguments go to every program
# (e.g. --benchmark_repetitions=3). Figures: docs/PERFORMANCE.md.
#   bench/run.sh [google benchmark arguments]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build-rel
core=${CORE:-6}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYR_BUILD_TESTS=OFF -DKYR_BUILD_BENCH=ON > /dev/null
cmake --build "$build" -j3
for dir in "$src"/bench/*/; do
  name=$(basename "$dir")
  [ -f "$dir/CMakeLists.txt" ] || continue
  program=$build/bench/$name/${name}_bench
  [ -x "$program" ] || { echo "bench/run.sh: $program was not built" >&2; exit 1; }
  echo "== ${name}_bench"
  (cd "$build/bench/$name" && KYR_GS_THREADS=${KYR_GS_THREADS:-1} taskset -c "$core" "$program" "$@")
done

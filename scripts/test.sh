#!/usr/bin/env bash
# Builds everything the tests need and runs the whole suite: a libFuzzer run
# of the parsers of outside input (scripts/fuzz.sh), bounded by seed and input
# count so that the same sources always give the same result, then every
# CTest test under a virtual X display.
#
# Environment: FUZZ_SEED (default 1), FUZZ_RUNS (inputs per fuzz target,
# default: scripts/fuzz.sh's own counts), JOBS (build and test parallelism,
# default: the number of cores).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build_dir" -j "$jobs"

FUZZ_SEED="${FUZZ_SEED:-1}" JOBS="$jobs" "$here/scripts/fuzz.sh"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --timeout 900 -j "$jobs" "$@"

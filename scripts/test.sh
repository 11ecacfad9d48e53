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

# Every test runs in a process of its own, and each is a client of the X
# server while it runs. By default the server resets whenever its last client
# leaves, and a process that connects during such a reset loses its
# connection: it finds no display, or dies of SIGPIPE writing its connection
# setup into the closed socket. -noreset keeps the server as it is between
# processes.
cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --output-on-failure --timeout 900 -j "$jobs" "$@"

#!/usr/bin/env bash
# Builds everything the tests need and runs the whole suite under a virtual
# X display.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build_dir" -j "$jobs"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --timeout 600 -j "$jobs" "$@"

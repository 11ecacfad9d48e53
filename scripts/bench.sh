#!/usr/bin/env bash
# Builds the benchmarks (Release), runs them and prints a summary table.
#
#   scripts/bench.sh [BUILD_DIR] [benchmark options...]
#
# BUILD_DIR is the first argument, else $BUILD_DIR, else <repo>/build.
# Further arguments go to the benchmark binary, e.g.
# --benchmark_filter=steady to run only the throughput benchmarks.
#
# Environment:
#   BENCH_REPETITIONS  repetitions of each throughput benchmark (default 3;
#                      the summary shows their median)
#   BENCH_JOBS         build parallelism (default 4)
#   BENCH_VERBOSE=1    show Google Benchmark's own table as well
#
# The full console output and the JSON results are kept in
# BUILD_DIR/bench/bench-output.txt and BUILD_DIR/bench/bench-results.json.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$repo/build}"

if [[ $# -gt 0 && "$1" != -* ]]; then
    build_dir="$1"
    shift
fi

repetitions="${BENCH_REPETITIONS:-3}"
jobs="${BENCH_JOBS:-4}"

echo "Configuring (Release) in $build_dir"
cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSTALLOUT_BUILD_BENCH=ON >/dev/null

echo "Building stallout_bench"
cmake --build "$build_dir" --target stallout_bench -j "$jobs" >/dev/null

binary="$build_dir/bench/stallout_bench"
output="$build_dir/bench/bench-output.txt"
results="$build_dir/bench/bench-results.json"

echo "Running $binary (takes about a minute)"

run() {
    "$binary" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_display_aggregates_only=true \
        --benchmark_out="$results" \
        --benchmark_out_format=json \
        "$@"
}

if [[ "${BENCH_VERBOSE:-0}" == 1 ]]; then
    run "$@" 2>&1 | tee "$output"
else
    run "$@" >"$output" 2>&1
    # The binary ends with its summary table, which starts at this heading.
    sed -n '/^Murra Stallout, one instance/,$p' "$output"
fi

echo
echo "Console output: $output"
echo "JSON results:   $results"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) in a
# build folder of their own and runs each for a bounded time, starting from
# the committed seed corpus and regression inputs. Fails when a target finds
# an input that crashes, hangs, runs out of memory or breaks one of its
# checks; such inputs are written under <build>/artefacts/<target>/.
#
#   scripts/fuzz.sh [target...]     targets: host_state preset advert_json advert_image
#
# Two ways to bound a run:
#   - by time (the default): each target runs FUZZ_SECONDS and keeps what it
#     finds in <build>/corpus/<target>/ for the next run;
#   - by seed (FUZZ_SEED set): each target runs a fixed number of inputs from
#     that seed, starting from the committed inputs alone, so two runs of the
#     same sources find the same inputs. The test command runs this way.
#
# Environment:
#   FUZZ_SECONDS       time per target (default 60)
#   FUZZ_SEED          run by seed, from this seed
#   FUZZ_RUNS          inputs per target when run by seed (default: a count
#                      per target, about 30 s each on one core)
#   FUZZ_BUILD_DIR     build folder (default build-fuzz)
#   FUZZ_RSS_LIMIT_MB  memory limit per target (default 2048)
#   FUZZ_TIMEOUT       seconds one input may take (default 10)
#   FUZZ_MAX_LEN       largest input generated, in bytes (default 8192)
#   JOBS               build jobs (default 4)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
rss_limit="${FUZZ_RSS_LIMIT_MB:-2048}"
timeout="${FUZZ_TIMEOUT:-10}"
max_len="${FUZZ_MAX_LEN:-8192}"
jobs="${JOBS:-4}"

all_targets=(host_state preset advert_json advert_image)
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=("${all_targets[@]}")

declare -A default_runs=(
    [host_state]=12000
    [preset]=30000
    [advert_json]=150000
    [advert_image]=500000
)

declare -A dictionary=(
    [host_state]=state_xml.dict
    [preset]=state_xml.dict
    [advert_json]=json.dict
    [advert_image]=image.dict
)

for t in "${targets[@]}"; do
    [ -n "${dictionary[$t]:-}" ] || { echo "fuzz: unknown target $t (known: ${all_targets[*]})" >&2; exit 2; }
done

command -v clang++-14 > /dev/null || { echo "fuzz: clang++-14 is missing: run scripts/setup.sh" >&2; exit 2; }

"$here/scripts/fetch-fonts.sh"

build_start=$(date +%s)
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTALLOUT_BUILD_TESTS=OFF -DSTALLOUT_BUILD_BENCH=OFF -DSTALLOUT_BUILD_FUZZERS=ON > /dev/null
mkdir -p "$build_dir/logs"
if ! cmake --build "$build_dir" -j "$jobs" --target "${targets[@]/#/fuzz_}" > "$build_dir/logs/build.log" 2>&1; then
    tail -n 40 "$build_dir/logs/build.log" >&2
    echo "fuzz: build failed; log $build_dir/logs/build.log" >&2
    exit 1
fi
echo "fuzz: build took $(( $(date +%s) - build_start )) s"

failed=()
summary=()

for t in "${targets[@]}"; do
    # New inputs go to the first corpus folder (kept between runs bounded by
    # time, emptied before a run by seed); the committed seeds and
    # regression inputs are only read.
    artefacts="$build_dir/artefacts/$t"
    log="$build_dir/logs/$t.log"

    if [ -n "${FUZZ_SEED:-}" ]; then
        corpus="$build_dir/corpus-seeded/$t"
        rm -rf "$corpus"
        runs="${FUZZ_RUNS:-${default_runs[$t]}}"
        bound=(-seed="$FUZZ_SEED" -runs="$runs")
        echo "fuzz: $t for $runs inputs from seed $FUZZ_SEED"
    else
        corpus="$build_dir/corpus/$t"
        bound=(-max_total_time="$seconds")
        echo "fuzz: $t for ${seconds} s"
    fi

    mkdir -p "$corpus" "$artefacts" "$(dirname "$log")"
    status=0
    # Each run's scratch HOME goes here; a run that crashes leaves it behind.
    mkdir -p "$build_dir/tmp"
    TMPDIR="$build_dir/tmp" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        "$build_dir/fuzz/fuzz_$t" \
            "${bound[@]}" -rss_limit_mb="$rss_limit" -timeout="$timeout" -max_len="$max_len" \
            -dict="$here/fuzz/dict/${dictionary[$t]}" -artifact_prefix="$artefacts/" -print_final_stats=1 \
            "$corpus" "$here/fuzz/corpus/$t" "$here/fuzz/regressions/$t" > "$log" 2>&1 || status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
    summary+=("$t: ${runs:-?} runs, ${speed:-?} exec/s, ${coverage:-no coverage line}, exit $status")

    if [ "$status" -ne 0 ]; then
        failed+=("$t")
        echo "fuzz: $t FAILED (exit $status); log $log; inputs under $artefacts" >&2
        grep -E '^(==[0-9]+==ERROR|==== property broken|SUMMARY|artifact_prefix|Test unit written)' "$log" | head -n 20 >&2 || true
    fi
done

echo "fuzz: summary"
printf '  %s\n' "${summary[@]}"

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
    exit 1
fi

echo "fuzz: ${#targets[@]} passed, 0 failed"

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan and UBSan) into build-fuzz/ and runs each for
# FUZZ_SECONDS seconds (default 30), as many at once as there are cores. FUZZ_BUDGET instead
# gives the whole run a number of seconds that the targets share: each runs for its part of it
# (budget x targets at once / targets, at least FUZZ_MIN_SECONDS, default 5), on its seeds and
# what earlier runs found, so a smoke run of every target fits a fixed time. Fails on a crash,
# a leak, a time-out or a sanitizer report; what made a target fail is kept in
# <build folder>/artifacts/. Arguments name targets to run (default: all), e.g.
# scripts/fuzz.sh ssdp. FUZZ_JOBS sets how many run at once; FUZZ_BUILD_DIR another build
# folder, such as build-asan, whose fuzz targets scripts/test-sanitized.sh already built.
# FUZZ_BESIDE_PID names a process still at work on these cores (the suite's tail): while it
# runs, one target fewer runs at once.
# A new target joins by its file fuzz/<name>.cpp (FUZZ_TARGET(<name>), fuzz/fuzzsupport.h), with its
# seeds in fuzz/corpus/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="$root/${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"
jobs="${FUZZ_JOBS:-$(nproc)}"
budget="${FUZZ_BUDGET:-}"

source "$root/scripts/lib/packages.sh"
install_missing_packages clang-14 libclang-rt-14-dev node-llhttp

if ! grep -qs '^VELLART_FUZZ:BOOL=ON' "$build_dir/CMakeCache.txt"; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
        -DCMAKE_CXX_COMPILER=clang++-14 -DVELLART_FUZZ=ON -DVELLART_BUILD_TESTS=OFF
fi
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for src in fuzz/*.cpp; do
        name="$(basename "$src" .cpp)"
        [ "$name" = fuzzsupport ] || targets+=("$name")
    done
fi
cmake --build "$build_dir" -j"$(nproc)" --target fuzz_targets

if [ -n "$budget" ]; then
    seconds=$((budget * jobs / ${#targets[@]}))
    [ "$seconds" -ge "${FUZZ_MIN_SECONDS:-5}" ] || seconds="${FUZZ_MIN_SECONDS:-5}"
    echo "fuzzing ${#targets[@]} targets for $seconds s each ($budget s shared, $jobs at once)"
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-qt.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$build_dir/artifacts" "$build_dir/logs"

run_target() {
    local name="$1"
    # New inputs go to the build folder; the seeds in the repository stay as they are.
    local corpus="$build_dir/corpus/$name"
    mkdir -p "$corpus"
    local dict=() seeds=()
    [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
    [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
    "$build_dir/fuzz/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build_dir/artifacts/$name-" \
        "$corpus" "${seeds[@]}" >"$build_dir/logs/$name.log" 2>&1
}

declare -A names=()
running=0
failed=()
collect() {
    local pid=""
    local rc=0
    wait -n -p pid || rc=$?
    local name="${names[$pid]}"
    running=$((running - 1))
    if [ "$rc" -eq 0 ]; then
        echo "fuzz_$name: $(grep -m1 -o 'number_of_executed_units: [0-9]*' "$build_dir/logs/$name.log" | grep -o '[0-9]*$') runs, no finding"
    else
        echo "fuzz_$name FAILED:" >&2
        tail -n 60 "$build_dir/logs/$name.log" >&2
        failed+=("$name")
    fi
}

# How many may run now: all the jobs, or one fewer while the process beside is at work.
allowed() {
    if [ -n "${FUZZ_BESIDE_PID:-}" ] && [ "$jobs" -gt 1 ] && kill -0 "$FUZZ_BESIDE_PID" 2>/dev/null; then
        echo $((jobs - 1))
    else
        echo "$jobs"
    fi
}

for name in "${targets[@]}"; do
    while [ "$running" -ge "$(allowed)" ]; do
        collect
    done
    run_target "$name" &
    names[$!]="$name"
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    collect
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets with findings: ${failed[*]} (inputs in $build_dir/artifacts/)" >&2
    exit 1
fi

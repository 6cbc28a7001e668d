#!/usr/bin/env bash
# Builds the server, every test and the fuzz targets once, with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) and warnings as errors, into
# build-asan/ (or the folder given as $1), and runs the whole suite there on both databases
# (SQLite, and PostgreSQL through scripts/with-postgres.sh), end-to-end tests included. Any
# sanitizer report fails, also one written by a server process that a test started.
#
# With FUZZ_BESIDE=1 the fuzz targets (scripts/fuzz.sh, on this build) start as soon as the
# suite has started its last test, on the cores its tail leaves free, and share a fixed time;
# a finding fails too. With BUILD_IDLE=1 the build only takes the processor time that other
# programs leave (scripts/test.sh builds beside the front door's tests), and with SUITE_AFTER
# set the suite waits until that file exists.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="${1:-build-asan}"
jobs="$(nproc)"
started_at=$SECONDS

source "$root/scripts/lib/packages.sh"
source "$root/scripts/lib/cputime.sh"
install_missing_packages clang-14 libclang-rt-14-dev lld node-llhttp

# Unoptimised with line tables only: readable stacks, and about half the build time of -O1 -g
# (-O1 for the server's own code did not make the suite faster: its time is spent elsewhere).
# The fuzz targets are built here too, so that CI compiles the code once (the benchmark's
# programs, which nothing here runs, are built plain by scripts/test.sh), without the fuzzer's
# coverage in the libraries: the smoke run below gives each target a second or so, and the
# libraries compile a fifth faster without it (scripts/fuzz.sh's own build has it, for long
# runs). lld links the instrumented programs (a dozen of them over 300 MB) about four times
# faster than the default linker. The server's files compile in batches (VELLART_UNITY, see cmake/Unity.cmake).
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O0" \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DVELLART_SANITIZE=ON \
    -DVELLART_FUZZ=ON -DVELLART_FUZZ_COVERAGE=OFF -DVELLART_BENCH=OFF -DVELLART_WERROR=ON -DVELLART_UNITY=ON
priority=()
if [ "${BUILD_IDLE:-0}" = 1 ]; then
    # The idle class, not just the lowest nice level: a task of any other class that wakes takes
    # the core from it at once, so a latency probe beside the build is not kept waiting.
    priority=(chrt --idle 0)
fi
"${priority[@]}" cmake --build "$build_dir" -j"$jobs"
built_at=$SECONDS
if [ -n "${SUITE_AFTER:-}" ]; then
    while [ ! -e "$SUITE_AFTER" ]; do
        sleep 1
    done
    echo "== the suite starts $((SECONDS - built_at)) s after the build"
fi
cpu_now
built_cpu=$cpu

# Reports go to files as well as to the failing test's output, so that a report of a
# child process whose exit code nobody looks at still fails the run.
report_dir="$root/$build_dir/sanitizer-reports"
rm -rf "$report_dir"
mkdir -p "$report_dir"
suite_log="$root/$build_dir/suite.log"

# A timing-bound test may miss its moment once under the sanitizers' slowdown on a busy
# machine, so a failed test gets a second try; a sanitizer report fails the run all the same.
(
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:log_path=$report_dir/asan"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan-qt.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$report_dir/ubsan"
    cd "$build_dir"
    # Two tests more than there are cores: many wait a while on a server they started, on its
    # time-outs or on a client, and the cores would idle meanwhile (with three at a time on two
    # cores, the suite kept them only three quarters busy).
    "$root/scripts/with-postgres.sh" ctest --output-on-failure -j"$((jobs + 2))" --repeat until-pass:2
) > >(tee "$suite_log") 2>&1 &
suite=$!

fuzz_status=0
fuzz=""
if [ "${FUZZ_BESIDE:-0}" = 1 ]; then
    total="$(cd "$build_dir" && ctest -N | sed -n 's/^Total Tests: //p')"
    # The tail: every test has started, so cores come free one by one as the last ones end.
    while kill -0 "$suite" 2>/dev/null; do
        started="$({ grep -oE 'Start +[0-9]+:' "$suite_log" 2>/dev/null || true; } | sort -u | wc -l)"
        [ "$started" -lt "$total" ] || break
        sleep 2
    done
    echo "== fuzz targets start beside the suite's tail, $((SECONDS - built_at)) s into the suite"
    # A smoke run: the targets share a fixed time (FUZZ_BUDGET seconds, 30 by default: on two
    # cores each target gets the second or so that runs its seeds and a little past them; a
    # target always runs all its seeds, however short its time), each on its seeds; longer
    # runs are for scripts/fuzz.sh by hand.
    FUZZ_BUILD_DIR="$build_dir" FUZZ_BESIDE_PID="$suite" FUZZ_BUDGET="${FUZZ_BUDGET:-30}" \
        FUZZ_MIN_SECONDS="${FUZZ_MIN_SECONDS:-1}" "$root/scripts/fuzz.sh" &
    fuzz=$!
fi

status=0
wait "$suite" || status=$?
if compgen -G "$report_dir/*" >/dev/null; then
    echo "Sanitizer reports:" >&2
    for f in "$report_dir"/*; do
        echo "== $f" >&2
        cat "$f" >&2
    done
    status=1
fi
suite_at=$SECONDS
cpu_now
suite_cpu=$cpu
if [ -n "$fuzz" ]; then
    wait "$fuzz" || fuzz_status=$?
fi
cpu_now
echo "== build $((built_at - started_at)) s (CPU $built_cpu s), suite $((suite_at - built_at)) s (CPU" \
    "$((suite_cpu - built_cpu)) s), fuzzing after the suite $((SECONDS - suite_at)) s (CPU of the fuzzing" \
    "and what ran beside it $((cpu - suite_cpu)) s)"
[ "$status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]

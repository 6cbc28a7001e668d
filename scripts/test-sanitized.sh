#!/usr/bin/env bash
# Builds the server and every test with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) into build-asan/ (or the folder given as $1) and runs the whole suite there,
# end-to-end tests included. Any sanitizer report fails, also one written by a server
# process that a test started.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="${1:-build-asan}"

source "$root/scripts/lib/packages.sh"
install_missing_packages clang-14 libclang-rt-14-dev node-llhttp

# Reports go to files as well as to the failing test's output, so that a report of a
# child process whose exit code nobody looks at still fails the run.
report_dir="$root/$build_dir/sanitizer-reports"
rm -rf "$report_dir"
mkdir -p "$report_dir"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:log_path=$report_dir/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-qt.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$report_dir/ubsan"

# Unoptimised with line tables only: readable stacks, and about half the build time of -O1 -g. The fuzz targets are built here
# too, so that CI compiles the instrumented code once (FUZZ_BUILD_DIR=build-asan scripts/fuzz.sh).
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O0" \
    -DCMAKE_CXX_COMPILER=clang++-14 -DVELLART_SANITIZE=ON -DVELLART_FUZZ=ON
cmake --build "$build_dir" -j"$(nproc)"

# A timing-bound test may miss its moment once under the sanitizers' slowdown on a busy
# machine, so a failed test gets a second try; a sanitizer report fails the run all the same.
status=0
(cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2) || status=$?
if compgen -G "$report_dir/*" >/dev/null; then
    echo "Sanitizer reports:" >&2
    for f in "$report_dir"/*; do
        echo "== $f" >&2
        cat "$f" >&2
    done
    status=1
fi
exit $status

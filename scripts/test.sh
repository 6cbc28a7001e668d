#!/usr/bin/env bash
# Installs, builds and runs every check CI has:
# - the front door's own bounds (memory, latency, many connections), which are the product's
#   and mean nothing under the sanitizers: the program and its front-door tests built plain
#   (clang, warnings as errors) into build-test/, and those tests run there, on SQLite and on a
#   PostgreSQL server of their own (scripts/with-postgres.sh); the benchmark's
#   programs are built there too;
# - beside those tests, in the idle scheduling class, one build with AddressSanitizer and
#   UndefinedBehaviorSanitizer and warnings as errors (the server, every test and the fuzz
#   targets) into build-asan/; once the front door's tests have ended, the
#   whole suite there on SQLite and on PostgreSQL (a server of its own, see
#   scripts/with-postgres.sh), with the layers, routetable and format checks; and every fuzz
#   target, the targets sharing a fixed time (a smoke run), started beside the suite's tail.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/lib/packages.sh
install_missing_packages clang-14 lld
source scripts/lib/cputime.sh
cpu_now
installed_cpu=$cpu
started_at=$SECONDS
# lld links several times faster than the default linker. clang compiles this code in much
# less processor time than gcc, and the server's files in batches (VELLART_UNITY) in less again:
# CI builds from scratch, on as few as two cores.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DVELLART_WERROR=ON -DVELLART_UNITY=ON -DVELLART_BENCH=ON
# The benchmark's programs are built here, on the plain server library this build makes anyway,
# and not with the sanitizers: nothing in the suite runs them, and instrumented they compile and
# link several times slower.
cmake --build build-test -j"$(nproc)" --target tests_frontdoor bench_programs
cpu_now
echo "== plain build: $((SECONDS - started_at)) s (CPU $((cpu - installed_cpu)) s)"
# The front door's tests take one core, and the sanitized build starts beside them in the idle
# scheduling class, so that it only takes what they leave: the second core would idle otherwise.
# The suite waits for them to end.
rm -f build-test/frontdoor.done
(
    status=0
    tests_started=$SECONDS
    (cd build-test/tests && ../../scripts/with-postgres.sh ./tests_frontdoor >../frontdoor.log 2>&1) || status=$?
    cat build-test/frontdoor.log
    # As in the suite, a test that failed gets a second try: a latency probe may miss its
    # moment once on a busy machine; a bound that the server really misses fails again. Only
    # after a whole run: a crash leaves tests that never ran.
    failed="$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/]*\.[A-Za-z0-9_/]*\).*/\1/p' build-test/frontdoor.log |
        sort -u | paste -sd: -)"
    if [ "$status" -ne 0 ] && [ -n "$failed" ] && grep -q '^\[==========\] .* ran\.' build-test/frontdoor.log; then
        echo "== the front door's tests that failed, once more: $failed"
        status=0
        (cd build-test/tests && ../../scripts/with-postgres.sh ./tests_frontdoor --gtest_filter="$failed") || status=$?
    fi
    touch build-test/frontdoor.done
    echo "== plain front door tests: $((SECONDS - tests_started)) s, exit $status"
    exit "$status"
) &
frontdoor=$!
status=0
FUZZ_BESIDE=1 BUILD_IDLE=1 SUITE_AFTER=build-test/frontdoor.done scripts/test-sanitized.sh build-asan || status=$?
frontdoor_status=0
wait "$frontdoor" || frontdoor_status=$?
[ "$status" -eq 0 ] && [ "$frontdoor_status" -eq 0 ]

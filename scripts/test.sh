#!/usr/bin/env bash
# Installs, builds and runs every check CI has:
# - the front door's own bounds (memory, latency, many connections), which are the product's
#   and mean nothing under the sanitizers: the program and its front-door tests built plain
#   (clang, warnings as errors) into build-test/, and those tests run there alone; the
#   benchmark's programs are built there too;
# - one build with AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors (the
#   server, every test and the fuzz targets) into build-asan/; the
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
(cd build-test/tests && ./tests_frontdoor)
cpu_now
echo "== plain front door: $((SECONDS - started_at)) s (CPU $((cpu - installed_cpu)) s)"
FUZZ_BESIDE=1 scripts/test-sanitized.sh build-asan

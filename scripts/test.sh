#!/usr/bin/env bash
# Installs, builds and runs every test, with a PostgreSQL server of their own for the tests
# that run on both databases (see scripts/with-postgres.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Unoptimised and without debug tables: the tests need no speed, and this halves the build.
# The benchmark's programs are built too, so a change that breaks them shows here.
scripts/build.sh build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVELLART_BENCH=ON
cd build-test
../scripts/with-postgres.sh ctest --output-on-failure -j"$(nproc)"
"$(git rev-parse --show-toplevel)"/scripts/test-sanitized.sh
FUZZ_BUILD_DIR=build-asan "$(git rev-parse --show-toplevel)"/scripts/fuzz.sh

#!/usr/bin/env bash
# Installs, builds and runs every test, with a PostgreSQL server of their own for the tests
# that run on both databases (see scripts/with-postgres.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
cd build
../scripts/with-postgres.sh ctest --output-on-failure -j"$(nproc)"
"$(git rev-parse --show-toplevel)"/scripts/test-sanitized.sh
FUZZ_BUILD_DIR=build-asan "$(git rev-parse --show-toplevel)"/scripts/fuzz.sh

#!/usr/bin/env bash
# Installs, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
cd build
ctest --output-on-failure -j"$(nproc)"
"$(git rev-parse --show-toplevel)"/scripts/test-sanitized.sh
"$(git rev-parse --show-toplevel)"/scripts/fuzz.sh

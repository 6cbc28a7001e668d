#!/usr/bin/env bash
# Installs, builds and runs every check CI has: one build with AddressSanitizer and
# UndefinedBehaviorSanitizer and warnings as errors (the server, every test, the fuzz targets
# and the benchmark's programs) into build-asan/; the whole suite there on SQLite and on
# PostgreSQL (a server of its own, see scripts/with-postgres.sh), with the layers, routetable
# and format checks; and every fuzz target for 30 seconds, started beside the suite's tail.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
FUZZ_BESIDE=1 scripts/test-sanitized.sh build-asan

#!/usr/bin/env bash
# Runs clang-tidy with the checks that .clang-tidy names over the server, the shared code, the
# setup tool, the tests, the fuzz targets and the benchmark's programs, and fails on any
# finding. Arguments narrow it to the files whose path starts with one of them, e.g.
# scripts/tidy.sh server/stock/
# It reads the compile commands of a configure-only folder, build-tidy/ (no precompiled headers).
# All files take about half an hour of one core (5 to 8 s a file, Qt's headers parsed for each),
# so CI leaves it out: run it on the folders a change touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

source "$root/scripts/lib/packages.sh"
install_missing_packages clang-14 clang-tidy-14 libclang-rt-14-dev

cmake -S . -B build-tidy -DCMAKE_CXX_COMPILER=clang++-14 -DVELLART_PCH=OFF -DVELLART_FUZZ=ON -DVELLART_BENCH=ON \
    >/dev/null

if [ $# -gt 0 ]; then
    filter="$(printf '%s|' "${@%/}")"
    filter="${filter%|}"
else
    filter="server|shared|setup|tests|fuzz|bench"
fi
set +e
run-clang-tidy-14 -p build-tidy -j"$(nproc)" -quiet "^$root/($filter)(/|$)" 2>&1 \
    | grep -v -E '[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^$'
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] && echo "clang-tidy: no finding"
exit "$status"
